#pragma once

#include <cstdint>
#include <optional>

namespace talvora {

// A top-level window of another program: an X11 window id or a Win32 window handle.
using ForeignWindow = std::uint64_t;

// Gives the focus back to another program's window and sends it the paste keys.
class IPasteKeys {
public:
    virtual ~IPasteKeys() = default;

    // False where no program may send keys to another (a Wayland session) or no display is open.
    virtual bool available() const = 0;
    // The window with the focus now, when the desktop says.
    virtual std::optional<ForeignWindow> activeWindow() const = 0;
    virtual bool exists(ForeignWindow window) const = 0;
    // Asks the desktop to give the window the focus; it may refuse or take its time.
    virtual void activate(ForeignWindow window) = 0;
    // Ctrl+V to whatever has the keyboard focus.
    virtual void sendPaste() = 0;
};

// Where pasting into other programs is not possible.
class NoPasteKeys final : public IPasteKeys {
public:
    bool available() const override { return false; }
    std::optional<ForeignWindow> activeWindow() const override { return std::nullopt; }
    bool exists(ForeignWindow) const override { return false; }
    void activate(ForeignWindow) override {}
    void sendPaste() override {}
};

}  // namespace talvora
