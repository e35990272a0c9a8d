#include "platform/secrets/memory_credential_store.h"

namespace talvora {

void MemoryCredentialStore::_check() const {
    if (_unavailable) throw CredentialStoreUnavailable("Credential store unavailable (switched off)");
}

QCoro::Task<std::optional<std::string>> MemoryCredentialStore::read(std::string key) {
    _check();
    const auto found = _secrets.find(key);
    if (found == _secrets.end()) co_return std::nullopt;
    // A copy made here: co_return of a non-const lvalue moves from it (QCoro's return_value).
    co_return std::optional<std::string>(found->second);
}

QCoro::Task<void> MemoryCredentialStore::write(std::string key, std::string secret) {
    _check();
    _secrets[key] = std::move(secret);
    co_return;
}

QCoro::Task<void> MemoryCredentialStore::remove(std::string key) {
    _check();
    _secrets.erase(key);
    co_return;
}

}  // namespace talvora
