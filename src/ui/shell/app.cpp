/*
 * Puts a language, a brightness and a margin fill in force for a widget tree, and starts that tree
 * on the sign-in screen. The constructor records the frame, installs the style and attaches the
 * navigator key before it asks for that screen, because building it already relies on them. Later
 * changes arrive through followSettings, which calls setLocale and setThemeMode; the mode becomes
 * a brightness, and the theme controller's changed signal leads to _applyPalette. A language
 * change swaps the texts and the Qt translator first and notifies the widgets last, so their
 * handlers read the new ones.
 */
#include "ui/shell/app.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include "app/settings/settings_cubit.h"
#include "core/logger.h"
#include "ui/localization/app_localizations.h"
#include "ui/localization/app_localizations_delegate.h"
#include "ui/shell/screens.h"
#include "ui/theme/system_brightness.h"
#include "ui/theme/talvora_style.h"
#include "ui/widgets/accessible_controls.h"

namespace talvora {

// Clears itself when the frame is destroyed, so App::of then returns null instead of a dangling
// pointer. A frame built later takes the place of an earlier one.
QPointer<App> App::_shown;

App::App(ScreenHost::ScreenFactory screens, ScreenHost::ErrorLogsAccessor errorLogs, QWidget* parent,
         BlocWrapper* blocs)
    : QWidget(parent),
      _locale(AppLocalizationsDelegate::supportedLocales().front()),
      _localizations(&lookupAppLocalizations(_locale)),
      _blocs(blocs) {
    // Must come before the replace call below: buildScreen finds the frame, and through it the
    // state holders, with App::of(nullptr).
    _shown = this;
    systemBrightness();  // read before the frame sets the application's palette
    installTalvoraStyle();
    installAccessibleControls();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kContentMargin, kContentMargin, kContentMargin, kContentMargin);
    layout->setSpacing(0);
    _navigator = new ScreenHost(screens ? std::move(screens) : ScreenHost::ScreenFactory(buildScreen),
                                std::move(errorLogs), this);
    layout->addWidget(_navigator);

    // Connected before the first brightness is set, so that a change signalled by that call
    // already reaches the application's palette.
    connect(&_theme, &ThemeController::changed, this, &App::_applyPalette);
    _theme.setBrightnessAtOnce(Brightness::light);

    // The navigator exists before anything reads the texts through it.
    navigatorKey().attach(_navigator);
    _navigator->replace(Screen::SignIn);
}

App::~App() {
    // The navigator is a child widget and still alive here, since QWidget's destructor deletes
    // children after this body. ScreenHost's own destructor then detaches the same pointer again.
    navigatorKey().detach(_navigator);
    if (_toolkitTexts) QCoreApplication::removeTranslator(_toolkitTexts.get());
}

// The walk starts at the view itself, so a frame passed in returns itself. Null skips the loop and
// gets the recorded frame, which may be null too.
App* App::of(const QWidget* view) {
    for (const QWidget* widget = view; widget; widget = widget->parentWidget()) {
        if (auto* app = qobject_cast<App*>(const_cast<QWidget*>(widget))) return app;
    }
    return _shown.data();
}

void App::setLocale(const std::string& locale) {
    const std::string resolved = AppLocalizationsDelegate::resolve(locale);
    // Compared after resolving: a different code that resolves to the language in force sends no
    // events.
    if (resolved == _locale) return;
    _locale = resolved;
    _localizations = &AppLocalizationsDelegate().load(resolved);
    QLocale::setDefault(QLocale(QString::fromStdString(resolved)));
    _loadToolkitTexts();
    // Sent, not posted: every view shows the new language before this returns.
    const auto windows = QApplication::topLevelWidgets();
    // Only top-level widgets are addressed, because QWidget passes a LanguageChange on to its
    // children.
    for (QWidget* window : windows) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(window, &change);
    }
    emit localeChanged();
}

void App::setBrightness(Brightness brightness) {
    // Before the frame is shown there is nothing to animate.
    if (!isVisible()) {
        _theme.setBrightnessAtOnce(brightness);
        return;
    }
    _theme.setBrightness(brightness);
}

void App::setThemeMode(ThemeMode mode) {
    switch (mode) {
        case ThemeMode::light:
            setBrightness(Brightness::light);
            return;
        case ThemeMode::dark:
            setBrightness(Brightness::dark);
            return;
        case ThemeMode::system:
            setBrightness(systemBrightness());
            return;
    }
}

void App::followSettings(SettingsCubit& settings) {
    const auto apply = [this](const Settings& state) {
        setLocale(state.locale().languageCode());
        setThemeMode(state.themeMode());
    };
    // The state at hand is applied once by hand; the listener handles later ones. Either
    // difference applies both values, and setLocale returns early when only the mode changed.
    apply(settings.state());
    settings.listen(this, apply, [](const Settings& previous, const Settings& next) {
        return previous.locale() != next.locale() || previous.themeMode() != next.themeMode();
    });
}

void App::setSolidMargin(bool solid) {
    if (solid == _solidMargin) return;
    _solidMargin = solid;
    update();
}

void App::paintEvent(QPaintEvent*) {
    if (!_solidMargin) return;
    QPainter painter(this);
    painter.fillRect(rect(), _theme.palette().color(QPalette::Window));
}

void App::_applyPalette() {
    // One frame per process: its palette is the application's, so popups follow it too.
    QApplication::setPalette(_theme.palette());
    update();
}

void App::_loadToolkitTexts() {
    if (_toolkitTexts) {
        QCoreApplication::removeTranslator(_toolkitTexts.get());
        _toolkitTexts.reset();
    }
    // The toolkit speaks English by itself.
    if (_locale == AppLocalizationsDelegate::supportedLocales().front()) return;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QString::fromStdString(_locale)), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        printToLog("The toolkit's own texts are not available in \"" + _locale +
                   "\"; its menus and buttons stay in English");
        return;
    }
    QCoreApplication::installTranslator(translator.get());
    // Qt does not take ownership of an installed translator, so the member keeps it alive until it
    // is removed.
    _toolkitTexts = std::move(translator);
}

}  // namespace talvora
