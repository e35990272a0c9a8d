#pragma once

#include <QCoroTask>

#include <optional>

#include "domain/auth/auth_response_data.h"

namespace talvora {

// The stored session token: at most one record, kept in "assistant_auth_box". The two tokens
// are enciphered for the current user before they reach the file.
class IAuthorizationStore {
public:
    virtual ~IAuthorizationStore() = default;

    // Opens the box; raises "auth box open error".
    virtual QCoro::Task<bool> init() = 0;

    // Replaces the stored record; raises "write to auth box error".
    virtual QCoro::Task<void> write(AuthResponseData data) = 0;

    // The stored record; nothing when the box is empty, not open or unreadable. Never raises.
    virtual QCoro::Task<std::optional<AuthResponseData>> read() = 0;

    // Empties the box; raises "clear  auth box error".
    virtual QCoro::Task<void> clear() = 0;
};

}  // namespace talvora
