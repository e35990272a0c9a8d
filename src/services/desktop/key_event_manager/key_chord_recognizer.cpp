/*
 * Recognises the chord by remembering a single key code between calls.
 */
#include "services/desktop/key_event_manager/key_chord_recognizer.h"

namespace talvora {

KeyChordRecognizer::Action KeyChordRecognizer::handle(int virtualKey, bool isKeyUp) {
    if (isKeyUp) {
        _lastKeyCode = 0;
        return Action::None;
    }
    const Action action = virtualKey == escape ? Action::HideWindow : Action::None;
    // Auto-repeat: a held Escape asks to hide again each time.
    if (virtualKey == _lastKeyCode) return action;
    const bool chord = (virtualKey == space && _lastKeyCode == leftShift) ||
                       (virtualKey == leftShift && _lastKeyCode == space);
    if (chord) {
        // Cleared so the chord starts afresh: 160 then 32 shows the window, and a repeated 32
        // merely stores 32.
        _lastKeyCode = 0;
        return Action::ShowWindow;
    }
    _lastKeyCode = virtualKey;
    return action;
}

}  // namespace talvora
