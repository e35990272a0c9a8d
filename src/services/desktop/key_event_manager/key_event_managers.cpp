/*
 * Builds the global key managers for Windows and Linux and decides how a Linux session gets its
 * keys. The default constructors settle at compile time which key source a build has, and pass it
 * on as a factory rather than a finished object. On Linux, init() then splits: outside Wayland the
 * base class does the work, while in a Wayland session the desktop portal is asked for one
 * shortcut and answers later through _onPortalFinished(). A session that gets no shortcut ends
 * with a flag and a log line, not with a failure.
 */
#include "services/desktop/key_event_manager/key_event_manager_linux.h"
#include "services/desktop/key_event_manager/key_event_manager_windows.h"
#include "services/desktop/key_event_manager/unavailable_key_source.h"

#include <QtGlobal>

#include "core/failure.h"
#include "core/failure_handler.h"
#include "core/logger.h"

#if defined(TALVORA_HAS_PORTAL)
#include "platform/desktop/portal_global_shortcuts.h"
#endif

#if defined(_WIN32)
#include "platform/desktop/global_key_source_windows.h"
#elif defined(TALVORA_HAS_X11_KEYS)
#include "platform/desktop/global_key_source_x11.h"
#endif

namespace talvora {

KeyEventManagerWindows::KeyEventManagerWindows()
    : KeyEventManagerWindows(
          []() -> std::unique_ptr<IGlobalKeySource> {
#if defined(_WIN32)
              return std::make_unique<GlobalKeySourceWindows>();
#else
              // Both branches return the same interface, so the manager needs no platform test of
              // its own; this source's start() returns false and it carries the reason as text.
              return std::make_unique<UnavailableKeySource>("this build has no Windows keyboard hook");
#endif
          },
          lookupInLocator<IWindowManager>()) {}

KeyEventManagerLinux::KeyEventManagerLinux()
    : KeyEventManagerLinux(
          []() -> std::unique_ptr<IGlobalKeySource> {
#if defined(TALVORA_HAS_X11_KEYS)
              return std::make_unique<GlobalKeySourceX11>();
#else
              return std::make_unique<UnavailableKeySource>("this build has no X11 support");
#endif
          },
          lookupInLocator<IWindowManager>(),
          []() -> std::unique_ptr<IShortcutPortal> {
#if defined(TALVORA_HAS_PORTAL)
              return std::make_unique<PortalGlobalShortcuts>();
#else
              return nullptr;
#endif
          },
          isWaylandSession()) {}

// The base is initialised first and gets a copy of the lookup; moving it there would leave
// _windows with a moved-from function.
KeyEventManagerLinux::KeyEventManagerLinux(SourceFactory makeSource,
                                           ServiceLookup<IWindowManager> windows,
                                           PortalFactory makePortal, bool waylandSession)
    : ChordKeyEventManager(std::move(makeSource), windows),
      _windows(std::move(windows)),
      _makePortal(std::move(makePortal)),
      _wayland(waylandSession) {}

// A variable that is set but empty counts as no Wayland session.
bool KeyEventManagerLinux::isWaylandSession() {
    // Set in every Wayland session, also for programs that run through XWayland.
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QCoro::Task<void> KeyEventManagerLinux::init() {
    if (!_wayland) {
        co_await ChordKeyEventManager::init();
        co_return;
    }
    // A second bind would replace the portal object that the first one still works through, so a
    // repeated init() fails.
    if (_portal) throw PlainFailure("global keys are already installed");
    _portal = _makePortal ? _makePortal() : nullptr;
    // An empty factory and a factory that returns null both end here, by the same route as a
    // refusal from the portal.
    if (!_portal) {
        _onPortalFinished(IShortcutPortal::Outcome::unavailable, "this build has no desktop portal client");
        co_return;
    }
    // Not waited for: the desktop may ask the operator first.
    _portal->bind({kShortcutId, "Show Talvora Assistant", kPreferredTrigger},
                  [this](IShortcutPortal::Outcome outcome, const std::string& reason) {
                      _onPortalFinished(outcome, reason);
                  },
                  [windows = _windows] {
                      // Nothing thrown by the lookup or the window may escape into the portal code
                      // that makes this call.
                      try {
                          windows()->window().show();
                      } catch (...) {
                          reportFailure(std::current_exception());
                      }
                  });
}

void KeyEventManagerLinux::_onPortalFinished(IShortcutPortal::Outcome outcome,
                                             const std::string& reason) {
    if (outcome == IShortcutPortal::Outcome::granted) {
        printToLog("Global shortcut registered with the desktop portal");
        return;
    }
    // The answer may come after init() has completed, so the outcome is kept in this flag instead
    // of being thrown to the caller.
    _needsKeyBinding = true;
    printToLog("Global keys are unavailable in this Wayland session (" + reason +
               "); bind the command `talvora-assistant --toggle` to a key in the desktop's "
               "keyboard settings");
}

}  // namespace talvora
