#include "platform/desktop/app_window.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "core/failure.h"
#include "core/failure_handler.h"

#if defined(TALVORA_HAS_X11)
#include "platform/desktop/x11_window_state.h"
#endif
#if defined(_WIN32)
#include "platform/desktop/foreground_windows.h"
#endif

namespace talvora {

AppWindow::AppWindow(QObject* parent) : QObject(parent) {
    const QString platform = QGuiApplication::platformName();
    _minimizeHides = platform != QLatin1String("windows") && platform != QLatin1String("cocoa");
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this,
                &AppWindow::_onApplicationStateChanged);
    }
}

AppWindow::~AppWindow() {
    if (_window) _window->removeEventFilter(this);
}

void AppWindow::attach(QWidget* window) {
    if (_window == window) return;
    if (_window) _window->removeEventFilter(this);
    _window = window;
    if (!_window) return;
    // The window hides whenever it loses the focus; closing a dialog meanwhile must not end the
    // assistant. It ends through close() and destroy() only.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    _window->installEventFilter(this);
    _wasActive = _window->isActiveWindow();
    if (_options) _applyOptions();
    if (_ready) _scheduleReady();
}

QCoro::Task<void> AppWindow::ensureInitialized() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        throw PlainFailure("window manager needs a GUI application");
    }
    co_return;
}

QCoro::Task<void> AppWindow::waitUntilReadyToShow(WindowOptions options, ReadyCallback ready) {
    _options = options;
    _ready = std::move(ready);
    if (_window) {
        _applyOptions();
        _scheduleReady();
    }
    co_return;
}

void AppWindow::_applyOptions() {
    const WindowOptions& options = *_options;
    Qt::WindowFlags flags = Qt::Window;
    if (options.titleBarHidden) flags |= Qt::FramelessWindowHint;
    if (options.alwaysOnTop) flags |= Qt::WindowStaysOnTopHint;
    if (options.skipTaskbar) flags |= Qt::Tool;
    const bool wasVisible = _window->isVisible();
    // Changing the flags re-creates the native window, which hides it.
    _window->setWindowFlags(flags);
    _window->setAttribute(Qt::WA_TranslucentBackground, options.backgroundColor.alpha() == 0);
    if (options.backgroundColor.alpha() != 0) {
        QPalette palette = _window->palette();
        palette.setColor(QPalette::Window, options.backgroundColor);
        _window->setPalette(palette);
    }
    if (wasVisible) _window->show();
}

void AppWindow::_scheduleReady() {
    ReadyCallback ready = std::exchange(_ready, {});
    QTimer::singleShot(0, this, [ready = std::move(ready)] {
        try {
            ready();
        } catch (...) {
            reportFailure(std::current_exception());
        }
    });
}

void AppWindow::setBounds(const QRect& bounds) {
    if (_window) _window->setGeometry(bounds);
}

void AppWindow::setFrameless() {
    if (!_window || _window->windowFlags().testFlag(Qt::FramelessWindowHint)) return;
    const bool wasVisible = _window->isVisible();
    _window->setWindowFlag(Qt::FramelessWindowHint, true);
    if (wasVisible) _window->show();
}

void AppWindow::show() {
    if (!_window) return;
    if (!_window->isVisible() || _window->isMinimized()) notifyShowing();
    if (_window->isMinimized()) {
        _window->setWindowState(_window->windowState() & ~Qt::WindowMinimized);
    }
#if defined(_WIN32)
    // Qt shows a tool window inactive and the calls below activate it; shown active at once,
    // it never has a moment of being up without the focus (Wine re-maps a window that turns
    // active, and the re-map takes the focus away, which hid it).
    if (!_window->isVisible()) showActivated(static_cast<std::uintptr_t>(_window->winId()));
#endif
#if defined(TALVORA_HAS_X11)
    if (!_timeFresh && QGuiApplication::platformName() == QLatin1String("xcb")) {
        // A window manager that prevents focus stealing gives the focus to a new window only
        // for a request newer than the last use of the window in front. The toolkit stamps its
        // requests with the last server time it has seen, none in a process that has just
        // started: creating the window changes its properties, and the server's notices of
        // those changes carry a time once they are handled.
        _timeFresh = true;
        _window->winId();
        QGuiApplication::sync();
    }
#endif
    _window->show();
    _window->raise();
    _window->activateWindow();
#if defined(_WIN32)
    // Shown from the global key, the window must take the keys from the program in front.
    takeForeground(static_cast<std::uintptr_t>(_window->winId()));
#endif
}

void AppWindow::focus() {
    if (!_window || !_window->isVisible()) return;
    _window->raise();
    _window->activateWindow();
}

void AppWindow::blur() {
    if (_window && _window->isVisible()) _window->lower();
}

void AppWindow::minimize() {
    if (!_window || !_window->isVisible() || _window->isMinimized()) return;
    // The toolkit reports this going away as the application turning inactive, later; by then
    // the window may be up again and must not take it for losing the focus.
    _wasActive = false;
    if (_minimizeHides) {
        _window->hide();
    } else {
        _window->showMinimized();
    }
}

void AppWindow::close() {
    if (_window && _window->close()) QCoreApplication::quit();
}

void AppWindow::destroy() {
    if (_window) _window->close();
    QCoreApplication::quit();
}

bool AppWindow::isVisible() const { return _window && _window->isVisible() && !_window->isMinimized(); }

void AppWindow::addListener(std::shared_ptr<IWindowListener> listener) {
    _listeners.push_back(std::move(listener));
}

template <typename Call>
void AppWindow::_notify(Call call) {
    const auto listeners = _listeners;  // a listener may add another
    for (const auto& listener : listeners) {
        try {
            call(*listener);
        } catch (...) {
            reportFailure(std::current_exception());
        }
    }
}

bool AppWindow::eventFilter(QObject* watched, QEvent* event) {
#if defined(TALVORA_HAS_X11)
    // Sent before the native window is mapped, each time: the window manager forgets the
    // states of a window it unmapped.
    if (watched == _window && event->type() == QEvent::Show && _options && _options->skipTaskbar) {
        skipTaskbarAndPagerOnX11(_window);
    }
#endif
    if (watched == _window && event->type() == QEvent::WindowActivate) {
        _wasActive = true;
        _notify([](IWindowListener& listener) { listener.onWindowFocus(); });
    }
    return QObject::eventFilter(watched, event);
}

// The window's own deactivation also fires when one of our dialogs opens over it; only the whole
// application going inactive means another program took the focus.
void AppWindow::_onApplicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive || !_window || !_wasActive) return;
    _wasActive = false;
    if (!_window->isVisible()) return;
    _notify([](IWindowListener& listener) { listener.onWindowBlur(); });
}

}  // namespace talvora
