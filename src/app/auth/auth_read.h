#pragma once

#include "app/auth/auth_state.h"

namespace talvora {

// A sign-in is running.
class AuthRead final : public AuthState {
public:
    std::string toString() const override { return "AuthRead()"; }
};

}  // namespace talvora
