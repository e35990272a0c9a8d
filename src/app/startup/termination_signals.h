#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace talvora {

// SIGTERM and SIGINT as calls on the event loop. The handler itself only writes the signal's
// number into a pipe; the loop reads it and calls `onSignal`. One per process.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal);
    ~TerminationSignals() override;

    // False (with a log line) when the system refuses the pipe or the handlers.
    bool install();

private:
    void _onReadable();

    std::function<void(int)> _onSignal;
    std::unique_ptr<QSocketNotifier> _notifier;
    int _readEnd = -1;
    int _writeEnd = -1;
    bool _installed = false;
};

}  // namespace talvora
