#include "services/navigation/navigation_service.h"

#include <stdexcept>

namespace talvora {

NavigatorKey& navigatorKey() {
    static NavigatorKey key;
    return key;
}

void NavigationService::go(Screen screen) {
    INavigator* navigator = navigatorKey().currentState();
    if (!navigator) throw std::logic_error("NavigationService::go before the shell exists");
    navigator->replace(screen);
}

}  // namespace talvora
