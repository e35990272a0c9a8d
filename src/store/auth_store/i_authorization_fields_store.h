#pragma once

#include <QCoroTask>

#include <optional>

#include "domain/auth/auth_request.h"

namespace talvora {

// The remembered sign-in fields, kept in "assistant_auth_fields_box". The password itself lives
// in the platform's credential store; the box holds it as an empty text.
class IAuthorizationFieldsStore {
public:
    virtual ~IAuthorizationFieldsStore() = default;

    // Opens the box. When it cannot be opened its files are deleted and false comes back; the
    // store then stays closed. Never raises.
    virtual QCoro::Task<bool> init() = 0;

    // Replaces the remembered request; raises "write to auth fields box error".
    virtual QCoro::Task<void> write(AuthRequest request) = 0;

    // The remembered request with its password restored; nothing when none is stored, the box is
    // not open or anything fails. Never raises.
    virtual QCoro::Task<std::optional<AuthRequest>> read() = 0;
};

}  // namespace talvora
