#pragma once

#include <memory>

#include "platform/secrets/i_credential_store.h"
#include "platform/secrets/i_data_protection.h"

namespace talvora {

// The data protection of this system: DPAPI on Windows, elsewhere a key kept in `credentials`.
std::shared_ptr<IDataProtection> makePlatformDataProtection(
    std::shared_ptr<ICredentialStore> credentials);

}  // namespace talvora
