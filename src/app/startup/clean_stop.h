#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace talvora {

class ServiceLocator;

namespace box {
class BoxStore;
}

// Every way of ending the assistant (the tray's Close, the frame's close button, --quit, SIGTERM
// and SIGINT) asks the application to quit; this turns that request into a clean stop: the push
// channel is left, the boxes are closed (their lock files go with them) and the loop ends.
class CleanStop final : public QObject {
    Q_OBJECT
public:
    using Exit = std::function<void(int code)>;

    // `grace` lets the channel's goodbye reach the network before the loop ends.
    CleanStop(
        ServiceLocator& registry, box::BoxStore& boxes,
        std::chrono::milliseconds grace = std::chrono::milliseconds(300),
        Exit exit = [](int code) { QCoreApplication::exit(code); });
    ~CleanStop() override;

    // Takes over the application's quit requests from now on.
    void install();

    // Starts the stop; later requests change nothing.
    void request();
    bool requested() const { return _requested; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _finish();

    ServiceLocator& _registry;
    box::BoxStore& _boxes;
    std::chrono::milliseconds _grace;
    Exit _exit;
    QTimer _graceTimer;
    bool _requested = false;
    bool _installed = false;
};

}  // namespace talvora
