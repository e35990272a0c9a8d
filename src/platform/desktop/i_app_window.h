#pragma once

#include <QCoroTask>
#include <QRect>

#include <functional>
#include <memory>

#include "platform/desktop/i_window_listener.h"
#include "platform/desktop/window_options.h"

class QWidget;

namespace talvora {

// The platform's window manager for the assistant's one window. The window itself (the root
// view) is built after the services, so it is handed over later with attach(); until then the
// operations below do nothing and a pending ready callback waits for it.
class IAppWindow {
public:
    using ReadyCallback = std::function<void()>;

    virtual ~IAppWindow() = default;

    // The root view. Options and a pending ready callback are applied to it at once.
    virtual void attach(QWidget* window) = 0;
    virtual QWidget* widget() const = 0;

    // Fails when there is no GUI to manage.
    virtual QCoro::Task<void> ensureInitialized() = 0;
    // Keeps the options and the callback and returns; the callback runs on the event loop once
    // a window is attached (at once when it already is). It is not waited for.
    virtual QCoro::Task<void> waitUntilReadyToShow(WindowOptions options, ReadyCallback ready) = 0;

    virtual void setBounds(const QRect& bounds) = 0;
    virtual void setFrameless() = 0;
    // Restores a minimized or hidden window, raises it and asks for the focus.
    virtual void show() = 0;
    virtual void focus() = 0;
    // Gives the keyboard focus back to the desktop.
    virtual void blur() = 0;
    // Sends the window out of sight; does nothing to a window that is not shown.
    virtual void minimize() = 0;
    // Closing the window ends the assistant; destroy() ends it even if the window objects.
    virtual void close() = 0;
    virtual void destroy() = 0;

    virtual bool isVisible() const = 0;
    virtual void addListener(std::shared_ptr<IWindowListener> listener) = 0;

    // Runs each time show() brings the window up from out of sight, before it takes the focus.
    void onShowing(std::function<void()> hook) { _showing = std::move(hook); }

protected:
    void notifyShowing() const {
        if (_showing) _showing();
    }

private:
    std::function<void()> _showing;
};

}  // namespace talvora
