#pragma once

#include <string>

class QKeyEvent;

namespace talvora {

// The label of an event's logical key as the in-window handlers compare it: "Enter",
// "Numpad Enter", "Backspace", "Arrow Left", "Arrow Up", "Arrow Right", "Arrow Down",
// "Escape", "Tab", " " (Space); other keys by their Qt name.
std::string keyLabel(const QKeyEvent& event);

// A first press. Auto-repeats are neither a key-down nor a key-up.
bool isKeyDown(const QKeyEvent& event);
// A release of the key (not the synthetic release of an auto-repeat).
bool isKeyUp(const QKeyEvent& event);

}  // namespace talvora
