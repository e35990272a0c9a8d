/*
 * Reaches the root navigator through one process-wide key, for code that lives outside any view.
 */
#include "services/navigation/navigation_service.h"

#include <stdexcept>

namespace talvora {

NavigatorKey& navigatorKey() {
    // Built on the first call, so static initialisation elsewhere can already use it.
    static NavigatorKey key;
    return key;
}

ShellTexts shellTexts(const std::string& languageCode) {
    if (INavigator* navigator = navigatorKey().currentState()) {
        if (auto texts = navigator->shellTexts(languageCode)) return *texts;
    }
    return {};
}

void NavigationService::go(Screen screen) {
    INavigator* navigator = navigatorKey().currentState();
    if (!navigator) throw std::logic_error("NavigationService::go before the shell exists");
    navigator->replace(screen);
}

}  // namespace talvora
