#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace talvora {

// Whether a compositing manager runs, so that see-through pixels of a window show what lies
// below it; without one they show black. Followed by asking again at an interval, since a
// manager may start or stop at any time.
class CompositorWatch final : public QObject {
    Q_OBJECT
public:
    using Probe = std::function<bool()>;

    // On X11: whether the _NET_WM_CM_S<screen> selection has an owner. Other systems always
    // composite.
    static Probe systemProbe();

    CompositorWatch(Probe probe, std::chrono::milliseconds interval, QObject* parent = nullptr);

    bool isComposited() const { return _composited; }

signals:
    void changed(bool composited);

private:
    void _check();

    Probe _probe;
    QTimer _timer;
    bool _composited;
};

}  // namespace talvora
