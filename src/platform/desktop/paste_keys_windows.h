#pragma once

#include "platform/desktop/i_paste_keys.h"

namespace talvora {

// Windows: the foreground window, given the foreground back with the rights the keyboard hook's
// input gives this process (attached to the foreground thread's input for the call), and the
// keys sent with SendInput.
class PasteKeysWindows final : public IPasteKeys {
public:
    bool available() const override { return true; }
    std::optional<ForeignWindow> activeWindow() const override;
    bool exists(ForeignWindow window) const override;
    void activate(ForeignWindow window) override;
    void sendPaste() override;
};

}  // namespace talvora
