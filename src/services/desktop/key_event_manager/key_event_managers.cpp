#include "services/desktop/key_event_manager/key_event_manager_linux.h"
#include "services/desktop/key_event_manager/key_event_manager_windows.h"
#include "services/desktop/key_event_manager/unavailable_key_source.h"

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
          lookupInLocator<IWindowManager>()) {}

}  // namespace talvora
