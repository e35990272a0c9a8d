#pragma once

#include <QCoroTask>

#include <optional>
#include <string>

#include "core/failure.h"

namespace talvora {

// Raised when no credential store can be reached (for example a session without a Secret
// Service). Its text says why and never carries a secret.
class CredentialStoreUnavailable : public Failure {
public:
    using Failure::Failure;
};

// The platform's per-user store of secrets. Keys are this program's own names; the values are
// secrets and never leave through a log line or a failure text.
class ICredentialStore {
public:
    virtual ~ICredentialStore() = default;

    // The secret under the key; nothing when none is held. Raises CredentialStoreUnavailable.
    virtual QCoro::Task<std::optional<std::string>> read(std::string key) = 0;

    // Stores the secret under the key, replacing the one held before.
    virtual QCoro::Task<void> write(std::string key, std::string secret) = 0;

    // Forgets the key; nothing happens when it is not held.
    virtual QCoro::Task<void> remove(std::string key) = 0;
};

}  // namespace talvora
