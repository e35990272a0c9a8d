#pragma once

namespace talvora {

class ErrorLogsCubit;

// The screens of the one window. Navigation names a screen; the interface builds it.
enum class Screen { SignIn, QuickResponses, Settings };

// The root navigator of the interface, as the shell exposes it to code outside any view.
class INavigator {
public:
    virtual ~INavigator() = default;
    // Replaces the shown screen by a new one; the old one is disposed of at once, no history.
    virtual void replace(Screen screen) = 0;
    // The error log of the state holders in force at the top of the interface.
    virtual ErrorLogsCubit* errorLogs() = 0;
};

// The process-wide key that designates the root navigator once the shell has been built.
class NavigatorKey {
public:
    INavigator* currentState() const { return _navigator; }
    void attach(INavigator* navigator) { _navigator = navigator; }
    void detach(INavigator* navigator) {
        if (_navigator == navigator) _navigator = nullptr;
    }

private:
    INavigator* _navigator = nullptr;
};

NavigatorKey& navigatorKey();

// Every change of screen goes through here.
class NavigationService {
public:
    // A call while no navigator exists is a programming error.
    void go(Screen screen);
};

}  // namespace talvora
