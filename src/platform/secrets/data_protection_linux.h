#pragma once

#include <array>
#include <memory>
#include <optional>

#include "platform/secrets/i_credential_store.h"
#include "platform/secrets/i_data_protection.h"

namespace talvora {

class KeyLoadSignal;

// Per-user protection without an operating-system service for it: libsodium's secretbox
// (XSalsa20-Poly1305) under a random key that is made once and kept in the credential store.
// Protected bytes: one version byte, the 24-byte nonce, then the sealed text.
class DataProtectionLinux : public IDataProtection {
public:
    static constexpr const char* kKeyName = "token protection key";

    explicit DataProtectionLinux(std::shared_ptr<ICredentialStore> credentials);
    ~DataProtectionLinux() override;

    QCoro::Task<std::vector<std::uint8_t>> protect(std::string plain) override;
    QCoro::Task<std::string> unprotect(std::vector<std::uint8_t> cipher) override;

private:
    using Key = std::array<std::uint8_t, 32>;

    // The key, read from the credential store once; made and stored when `create` and none is
    // held. Concurrent callers share one look-up, so two keys are never made.
    QCoro::Task<Key> _key(bool create);
    QCoro::Task<std::optional<Key>> _loadKey(bool create);

    std::shared_ptr<ICredentialStore> _credentials;
    std::optional<Key> _cachedKey;
    bool _loading = false;
    std::unique_ptr<KeyLoadSignal> _loaded;
};

}  // namespace talvora
