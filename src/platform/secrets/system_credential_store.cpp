/*
 * The platform macro picks the credential store at build time, so callers see only the shared
 * interface and one program holds one kind.
 */
#include "platform/secrets/system_credential_store.h"

#if defined(_WIN32)
#include "platform/secrets/credential_store_windows.h"
#else
#include "platform/secrets/keychain_credential_store.h"
#endif

namespace talvora {

std::shared_ptr<ICredentialStore> makeSystemCredentialStore() {
#if defined(_WIN32)
    return std::make_shared<CredentialStoreWindows>();
#else
    return std::make_shared<KeychainCredentialStore>();
#endif
}

}  // namespace talvora
