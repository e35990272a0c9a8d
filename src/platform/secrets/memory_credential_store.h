#pragma once

#include <map>

#include "platform/secrets/i_credential_store.h"

namespace talvora {

// A credential store in memory, for tests; it can also play a store that cannot be reached.
class MemoryCredentialStore : public ICredentialStore {
public:
    QCoro::Task<std::optional<std::string>> read(std::string key) override;
    QCoro::Task<void> write(std::string key, std::string secret) override;
    QCoro::Task<void> remove(std::string key) override;

    void setUnavailable(bool unavailable) { _unavailable = unavailable; }
    const std::map<std::string, std::string>& secrets() const { return _secrets; }

private:
    void _check() const;

    std::map<std::string, std::string> _secrets;
    bool _unavailable = false;
};

}  // namespace talvora
