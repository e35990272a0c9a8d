#pragma once

#include <QPointer>
#include <QTranslator>
#include <QWidget>

#include <memory>
#include <string>

#include "ui/shell/screen_host.h"
#include "ui/theme/theme_controller.h"

namespace talvora {

class AppLocalizations;
class BlocWrapper;
class SettingsCubit;
enum class ThemeMode;

// The application frame: the root navigator with its first screen, the theme and the language
// in force for every view below it, and the margin around the content where only the panels'
// shadows are drawn.
class App : public QWidget {
    Q_OBJECT
public:
    // Room for the panels' shadows between the window edge and the content.
    static constexpr int kContentMargin = 6;

    // Builds the screens the navigator shows; the default builds the assistant's own from
    // `blocs`, which are in place before the first screen is built.
    explicit App(ScreenHost::ScreenFactory screens = {}, ScreenHost::ErrorLogsAccessor errorLogs = {},
                 QWidget* parent = nullptr, BlocWrapper* blocs = nullptr);
    ~App() override;

    // The frame a view belongs to; a view outside any frame (a popup, a tray menu) gets the
    // frame that is shown.
    static App* of(const QWidget* view);

    const std::string& locale() const { return _locale; }
    const AppLocalizations& localizations() const { return *_localizations; }
    ThemeController& theme() { return _theme; }
    const ThemeController& theme() const { return _theme; }
    ScreenHost& navigator() { return *_navigator; }
    ErrorLogsCubit* errorLogs() { return _navigator->errorLogs(); }

    // The state holders of the views; absent in a frame built without them (tests).
    BlocWrapper* blocs() const { return _blocs; }
    void setBlocs(BlocWrapper* blocs) { _blocs = blocs; }

    // Follows the language and theme mode of the settings, changing only when either does.
    void followSettings(SettingsCubit& settings);

    // An unsupported language falls back to English. Every view re-labels itself at once.
    void setLocale(const std::string& locale);
    // Light and dark switch with an animation once the frame is shown, at once before.
    void setBrightness(Brightness brightness);
    // System follows the desktop's light or dark look as it was when the program started.
    void setThemeMode(ThemeMode mode);

    // Without a compositing manager the see-through margin would show black: it is then
    // filled with the theme's window colour instead.
    void setSolidMargin(bool solid);
    bool solidMargin() const { return _solidMargin; }

signals:
    void localeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _applyPalette();
    void _loadToolkitTexts();

    std::string _locale;
    const AppLocalizations* _localizations;
    ThemeController _theme;
    ScreenHost* _navigator;
    BlocWrapper* _blocs = nullptr;
    std::unique_ptr<QTranslator> _toolkitTexts;
    bool _solidMargin = false;

    static QPointer<App> _shown;
};

}  // namespace talvora
