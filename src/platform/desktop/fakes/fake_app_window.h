/*
 * Stands in for a real window in tests: most requests are appended by name to one list in call
 * order, while the visible flag, the last bounds and the last options are kept for inspection. A
 * ready callback waits until runReady() takes it. show(), focus() and blur() do not raise focus
 * events; a test does that with focusFromOutside() and blurFromOutside(), which call the listeners
 * directly.
 */
#pragma once

#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/desktop/i_app_window.h"

namespace talvora {

// Records the window requests and keeps a simple shown/minimized state. The ready callback runs
// when runReady() is called (or at once when runReadyAtOnce is set).
class FakeAppWindow final : public IAppWindow {
public:
    void attach(QWidget* window) override { _window = window; }
    QWidget* widget() const override { return _window; }

    QCoro::Task<void> ensureInitialized() override {
        _calls.push_back("ensureInitialized");
        co_return;
    }
    QCoro::Task<void> waitUntilReadyToShow(WindowOptions options, ReadyCallback ready) override {
        _calls.push_back("waitUntilReadyToShow");
        _options = options;
        _ready = std::move(ready);
        if (runReadyAtOnce) runReady();
        co_return;
    }
    void runReady() {
        // The callback is moved out before it runs, so it runs at most once, hasPendingReady() is
        // already false inside it, and a further runReady() does nothing.
        if (auto ready = std::exchange(_ready, {})) ready();
    }

    void setBounds(const QRect& bounds) override {
        _calls.push_back("setBounds");
        _bounds = bounds;
    }
    void setFrameless() override { _calls.push_back("setFrameless"); }
    void show() override {
        _calls.push_back("show");
        // Called only on the change from hidden to shown, and before the flag is set, so
        // isVisible() is still false during the call.
        if (!_visible) notifyShowing();
        _visible = true;
    }
    void focus() override { _calls.push_back("focus"); }
    void blur() override { _calls.push_back("blur"); }
    void minimize() override {
        _calls.push_back("minimize");
        _visible = false;
    }
    void close() override { _calls.push_back("close"); }
    void destroy() override {
        _calls.push_back("destroy");
        _visible = false;
    }

    bool isVisible() const override { return _visible; }
    void addListener(std::shared_ptr<IWindowListener> listener) override {
        _calls.push_back("addListener");
        _listeners.push_back(std::move(listener));
    }

    void blurFromOutside() {
        for (const auto& listener : _listeners) listener->onWindowBlur();
    }
    void focusFromOutside() {
        for (const auto& listener : _listeners) listener->onWindowFocus();
    }

    const std::vector<std::string>& calls() const { return _calls; }
    void clearCalls() { _calls.clear(); }
    int count(const std::string& call) const {
        int n = 0;
        // Adds one for each exact match: after show, focus, show, count("show") gives 2.
        for (const auto& c : _calls) n += c == call ? 1 : 0;
        return n;
    }
    const QRect& bounds() const { return _bounds; }
    const WindowOptions& options() const { return _options; }
    const std::vector<std::shared_ptr<IWindowListener>>& listeners() const { return _listeners; }
    bool hasPendingReady() const { return static_cast<bool>(_ready); }

    bool runReadyAtOnce = false;

private:
    QPointer<QWidget> _window;
    std::vector<std::string> _calls;
    bool _visible = false;
    QRect _bounds;
    WindowOptions _options;
    ReadyCallback _ready;
    std::vector<std::shared_ptr<IWindowListener>> _listeners;
};

}  // namespace talvora
