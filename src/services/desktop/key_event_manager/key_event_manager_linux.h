#pragma once

#include <functional>
#include <memory>

#include "platform/desktop/i_shortcut_portal.h"
#include "services/desktop/key_event_manager/chord_key_event_manager.h"

namespace talvora {

// Global keys through XInput2 raw key events on X11. A Wayland session keeps other programs'
// keys to itself (XWayland sees only its own windows' keys), so there the desktop portal is
// asked for the shortcut instead; without one the operator binds `talvora-assistant --toggle`
// to a key, and needsKeyBinding() says so.
class KeyEventManagerLinux final : public ChordKeyEventManager {
public:
    using PortalFactory = std::function<std::unique_ptr<IShortcutPortal>()>;

    static constexpr const char* kShortcutId = "show-assistant";
    static constexpr const char* kPreferredTrigger = "SHIFT+space";

    // The X11 source, or the portal in a Wayland session.
    KeyEventManagerLinux();
    // X11 only.
    KeyEventManagerLinux(SourceFactory makeSource, ServiceLookup<IWindowManager> windows)
        : KeyEventManagerLinux(std::move(makeSource), std::move(windows), {}, false) {}
    KeyEventManagerLinux(SourceFactory makeSource, ServiceLookup<IWindowManager> windows,
                         PortalFactory makePortal, bool waylandSession);

    QCoro::Task<void> init() override;
    bool needsKeyBinding() const override { return _needsKeyBinding; }

    // What the environment says about the session.
    static bool isWaylandSession();

private:
    void _onPortalFinished(IShortcutPortal::Outcome outcome, const std::string& reason);

    ServiceLookup<IWindowManager> _windows;
    PortalFactory _makePortal;
    bool _wayland;
    std::unique_ptr<IShortcutPortal> _portal;
    bool _needsKeyBinding = false;
};

}  // namespace talvora
