#pragma once

namespace talvora {

// Recognises the global keys from the stream of key-downs and key-ups in virtual-key codes.
// The chord is Left Shift (160) and Space (32) going down one right after the other, in either
// order, with no other key-down and no key-up between them; a held key's auto-repeats change
// nothing. Right Shift (161) and the generic Shift code (16) take no part. Escape (27) hides.
class KeyChordRecognizer {
public:
    enum class Action { None, ShowWindow, HideWindow };

    static constexpr int escape = 27;
    static constexpr int space = 32;
    static constexpr int leftShift = 160;

    Action handle(int virtualKey, bool isKeyUp);

    // The code of the last key-down that differed from the one before it; 0 for none.
    int lastKeyCode() const { return _lastKeyCode; }

private:
    int _lastKeyCode = 0;
};

}  // namespace talvora
