#pragma once

#include "app/auth/auth_state.h"

namespace talvora {

// Before the start check has decided.
class Init final : public AuthState {
public:
    std::string toString() const override { return "Init()"; }
};

}  // namespace talvora
