#pragma once

#include "domain/auth/auth_request.h"
#include "store/adapters/described_adapter.h"

namespace talvora {

// The sign-in request, type id 107.
using AuthFieldsDataAdapter = DescribedAdapter<AuthRequest, 107>;

}  // namespace talvora
