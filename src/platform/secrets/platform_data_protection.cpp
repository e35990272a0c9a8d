/*
 * Chooses the data protection at compile time: DPAPI on Windows, which needs no credential store,
 * and elsewhere the libsodium one, which shares ownership of the store.
 */
#include "platform/secrets/platform_data_protection.h"

#ifdef _WIN32
#include "platform/secrets/data_protection_windows.h"
#else
#include "platform/secrets/data_protection_linux.h"
#endif

namespace talvora {

std::shared_ptr<IDataProtection> makePlatformDataProtection(
    std::shared_ptr<ICredentialStore> credentials) {
#ifdef _WIN32
    (void)credentials;
    return std::make_shared<DataProtectionWindows>();
#else
    return std::make_shared<DataProtectionLinux>(std::move(credentials));
#endif
}

}  // namespace talvora
