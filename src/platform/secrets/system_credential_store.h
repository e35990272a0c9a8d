#pragma once

#include <memory>

#include "platform/secrets/i_credential_store.h"

namespace talvora {

// The credential store of the system the program runs on.
std::shared_ptr<ICredentialStore> makeSystemCredentialStore();

}  // namespace talvora
