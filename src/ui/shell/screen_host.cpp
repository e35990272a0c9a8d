/*
 * Holds a single screen widget in a layout without margins and swaps it for whatever the factory
 * returns. It also answers two questions asked through INavigator: where the error logs are, and
 * what the shell's strings are in a given language. An old screen may outlive its replacement's
 * construction, since its deletion waits for the event loop.
 */
#include "ui/shell/screen_host.h"

#include <QVBoxLayout>

#include "ui/localization/app_localizations.h"
#include "ui/localization/app_localizations_delegate.h"

namespace talvora {

ScreenHost::ScreenHost(ScreenFactory factory, ErrorLogsAccessor errorLogs, QWidget* parent)
    : QWidget(parent), _factory(std::move(factory)), _errorLogs(std::move(errorLogs)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

ScreenHost::~ScreenHost() { navigatorKey().detach(this); }

void ScreenHost::replace(Screen screen) {
    // Null on the first call, and also when the screen was deleted elsewhere, as the QPointer
    // notices that.
    if (_current) {
        // Taken off the screen now; deleted once control is back in the loop, because the
        // request may come from inside one of the old screen's own handlers.
        layout()->removeWidget(_current);
        _current->hide();
        _current->deleteLater();
    }
    // The factory must return a widget, never null, as it is used unchecked. Setting the parent
    // hands ownership to this host.
    _current = _factory(screen);
    _current->setParent(this);
    layout()->addWidget(_current);
    _current->show();
}

ErrorLogsCubit* ScreenHost::errorLogs() { return _errorLogs ? _errorLogs() : nullptr; }

// An empty code means the texts that AppLocalizations::of finds for this widget; another code is
// resolved to a supported language first.
std::optional<ShellTexts> ScreenHost::shellTexts(const std::string& languageCode) const {
    const AppLocalizations& texts = languageCode.empty()
                                        ? AppLocalizations::of(this)
                                        : AppLocalizationsDelegate().load(AppLocalizationsDelegate::resolve(languageCode));
    return ShellTexts{
        .openApp = texts.openApp(),
        .closeApp = texts.closeApp(),
        .updateTitle = texts.updateTitle(),
        .upToDate = texts.upToDate(),
        .newVersionAvailable = texts.newVersionAvailable(),
        .openDownloadPage = texts.openDownloadPage(),
        .notNow = texts.notNow(),
        .okButton = texts.okButton(),
        .updateCheckFailed = texts.updateCheckFailed(),
    };
}

}  // namespace talvora
