#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

#include "platform/desktop/i_app_window.h"

namespace talvora {

// The window manager over a Qt top-level widget: frameless, always on top, without a taskbar
// button (a tool window), with a translucent background.
class AppWindow final : public QObject, public IAppWindow {
    Q_OBJECT
public:
    explicit AppWindow(QObject* parent = nullptr);
    ~AppWindow() override;

    void attach(QWidget* window) override;
    QWidget* widget() const override { return _window; }

    QCoro::Task<void> ensureInitialized() override;
    QCoro::Task<void> waitUntilReadyToShow(WindowOptions options, ReadyCallback ready) override;

    void setBounds(const QRect& bounds) override;
    void setFrameless() override;
    void show() override;
    void focus() override;
    void blur() override;
    void minimize() override;
    void close() override;
    void destroy() override;

    bool isVisible() const override;
    void addListener(std::shared_ptr<IWindowListener> listener) override;

    // Whether minimize() hides the window instead of iconifying it. Window systems where a
    // window without a taskbar entry cannot be iconified (or could not be found again) hide it.
    bool minimizeHides() const { return _minimizeHides; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _applyOptions();
    void _scheduleReady();
    void _onApplicationStateChanged(Qt::ApplicationState state);
    template <typename Call>
    void _notify(Call call);

    QPointer<QWidget> _window;
    std::optional<WindowOptions> _options;
    ReadyCallback _ready;
    bool _minimizeHides;
    bool _wasActive = false;
    bool _timeFresh = false;
    std::vector<std::shared_ptr<IWindowListener>> _listeners;
};

}  // namespace talvora
