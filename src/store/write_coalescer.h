#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace talvora {

// When the changes of a burst are written: once they pause for `quiet`, or `longest` after the
// first change not yet written at the most; one write at a time. The write itself is the
// owner's: it takes whatever is pending when it starts.
class WriteCoalescer : public QObject {
    Q_OBJECT

public:
    struct Timing {
        std::chrono::milliseconds quiet{250};
        std::chrono::milliseconds longest{2000};
    };
    // Writes what is pending; true when it reached the disk. Must not raise.
    using Write = std::function<QCoro::Task<bool>()>;

    WriteCoalescer(Write write, Timing timing);
    // Those waiting for a write that will not come now learn it did not reach the disk.
    ~WriteCoalescer() override;

    // Something changed. The future ends, with the outcome, when a write that started after this
    // call has ended.
    QFuture<bool> changed();
    // The same, but the write starts as soon as none is running, without waiting for a pause.
    QFuture<bool> writeNow();

private:
    void _arm();
    void _onDue();
    void _startIfDue();
    QCoro::Task<void> _run(std::shared_ptr<QPromise<bool>> done);

    Write _write;
    QTimer _quiet;
    QTimer _longest;
    // Ended by the write that takes the changes made since the last write started.
    std::shared_ptr<QPromise<bool>> _next;
    bool _due = false;
    bool _running = false;
};

}  // namespace talvora
