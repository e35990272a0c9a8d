#pragma once

#include <memory>

#include "platform/desktop/i_paste_keys.h"

namespace talvora {

// X11: the active window from _NET_ACTIVE_WINDOW, the focus asked for with a _NET_ACTIVE_WINDOW
// request, the keys sent through XTest, all on a display connection of its own. Unavailable in a
// Wayland session, where XTest reaches only programs that run through XWayland.
class PasteKeysX11 final : public IPasteKeys {
public:
    PasteKeysX11();
    ~PasteKeysX11() override;

    bool available() const override;
    std::optional<ForeignWindow> activeWindow() const override;
    bool exists(ForeignWindow window) const override;
    void activate(ForeignWindow window) override;
    void sendPaste() override;

private:
    struct Connection;
    std::unique_ptr<Connection> _x;
};

}  // namespace talvora
