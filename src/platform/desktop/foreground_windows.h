#pragma once

#include <cstdint>

namespace talvora {

// Brings a top-level window to the foreground with the keyboard focus. The system lets only the
// thread that owns the foreground hand it on; joining that thread's input for the call makes the
// caller one of its kind, which a window shown from a global key needs.
void takeForeground(std::uintptr_t window);

// Shows a hidden top-level window active.
void showActivated(std::uintptr_t window);

}  // namespace talvora
