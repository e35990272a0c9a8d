#pragma once

#include "app/auth/auth_state.h"

namespace talvora {

// A session is held; the library screen has taken over.
class AuthSuccess final : public AuthState {
public:
    std::string toString() const override { return "AuthSuccess()"; }
};

}  // namespace talvora
