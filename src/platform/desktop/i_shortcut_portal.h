#pragma once

#include <functional>
#include <string>

namespace talvora {

// A global shortcut that the desktop itself owns and reports (where programs cannot see each
// other's keys, as on Wayland).
class IShortcutPortal {
public:
    enum class Outcome { granted, refused, unavailable };

    struct Shortcut {
        std::string id;
        std::string description;
        // In the XDG shortcut text (the portal's own), e.g. "SHIFT+space"; the
        // desktop may let the operator choose another.
        std::string preferredTrigger;
    };
    using Finished = std::function<void(Outcome outcome, const std::string& reason)>;
    using Activated = std::function<void()>;

    virtual ~IShortcutPortal() = default;

    // Asks for the shortcut and returns; `finished` is called once, later, from the event loop.
    // Once granted, `activated` is called each time the shortcut is pressed.
    virtual void bind(const Shortcut& shortcut, Finished finished, Activated activated) = 0;
};

}  // namespace talvora
