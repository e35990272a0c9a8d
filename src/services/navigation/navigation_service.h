#pragma once

#include <QString>

#include <optional>
#include <string>

namespace talvora {

class ErrorLogsCubit;

// Texts that desktop services show outside any view: the tray menu and the update dialogs.
// The interface gives them from its text set; the English defaults serve only while no
// interface exists.
struct ShellTexts {
    QString openApp = QStringLiteral("Open App");
    QString closeApp = QStringLiteral("Close App");
    QString updateTitle = QStringLiteral("Talvora Assistant update");
    QString upToDate = QStringLiteral("Talvora Assistant is up to date (version %1).");
    QString newVersionAvailable =
        QStringLiteral("Version %1 of Talvora Assistant is available (this is %2).\nOpen its download page?");
    QString openDownloadPage = QStringLiteral("Open");
    QString notNow = QStringLiteral("Not now");
    QString okButton = QStringLiteral("OK");
    QString updateCheckFailed = QStringLiteral("The update information could not be read. Please try again later.");
};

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
    // The texts for services in `languageCode`, or in the language in force when it is empty;
    // none from a navigator without a text set.
    virtual std::optional<ShellTexts> shellTexts(const std::string& languageCode) const {
        (void)languageCode;
        return std::nullopt;
    }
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

// The texts for services from the root navigator; the defaults before there is one.
ShellTexts shellTexts(const std::string& languageCode = {});

// Every change of screen goes through here.
class NavigationService {
public:
    // A call while no navigator exists is a programming error.
    void go(Screen screen);
};

}  // namespace talvora
