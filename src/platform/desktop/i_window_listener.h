#pragma once

namespace talvora {

// Told when the assistant's window gains or loses the keyboard focus.
class IWindowListener {
public:
    virtual ~IWindowListener() = default;
    // Another application took the focus (a dialog of our own does not count).
    virtual void onWindowBlur() = 0;
    virtual void onWindowFocus() = 0;
};

}  // namespace talvora
