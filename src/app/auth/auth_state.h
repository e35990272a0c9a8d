#pragma once

#include "core/state_kinds.h"

namespace talvora {

// The session as the views see it.
class AuthState : public StateKinds<AuthState> {};

using AuthStatePtr = AuthState::Ptr;

}  // namespace talvora
