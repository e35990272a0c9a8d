/*
 * Merges bursts of changes into single writes and tells each caller how its write ended. A call
 * joins the shared promise in _next and starts the timers; when one fires, or writeNow() asks,
 * _startIfDue() hands that promise to _run(), which awaits the write and then looks again for
 * changes that came meanwhile.
 */
#include "store/write_coalescer.h"

#include <QPointer>

#include "core/async.h"
#include "core/failure_handler.h"

namespace talvora {

WriteCoalescer::WriteCoalescer(Write write, Timing timing) : _write(std::move(write)) {
    _quiet.setSingleShot(true);
    _quiet.setInterval(timing.quiet);
    _longest.setSingleShot(true);
    _longest.setInterval(timing.longest);
    connect(&_quiet, &QTimer::timeout, this, &WriteCoalescer::_onDue);
    connect(&_longest, &QTimer::timeout, this, &WriteCoalescer::_onDue);
}

WriteCoalescer::~WriteCoalescer() {
    if (_next) {
        _next->addResult(false);
        _next->finish();
    }
}

void WriteCoalescer::_arm() {
    if (_next) return;
    _next = std::make_shared<QPromise<bool>>();
    _next->start();
}

QFuture<bool> WriteCoalescer::changed() {
    _arm();
    _quiet.start();
    if (!_longest.isActive()) _longest.start();
    return _next->future();
}

QFuture<bool> WriteCoalescer::writeNow() {
    _arm();
    auto done = _next->future();
    _onDue();
    return done;
}

void WriteCoalescer::_onDue() {
    _due = true;
    _startIfDue();
}

void WriteCoalescer::_startIfDue() {
    if (_running || !_due || !_next) return;
    _due = false;
    _quiet.stop();
    _longest.stop();
    _running = true;
    // The exchange empties _next before the write starts, so a change arriving during it gets a
    // new promise and a later write.
    detach(_run(std::exchange(_next, nullptr)));
}

QCoro::Task<void> WriteCoalescer::_run(std::shared_ptr<QPromise<bool>> done) {
    QPointer<WriteCoalescer> self(this);
    bool written = false;
    try {
        written = co_await _write();
    } catch (...) {
        reportFailure(std::current_exception());
    }
    done->addResult(written);
    done->finish();
    // The object may have been destroyed during the write, so its members are touched only after
    // this check.
    if (!self) co_return;
    _running = false;
    // Changes made while this write ran wait for their own pause, unless it is already due.
    _startIfDue();
}

}  // namespace talvora
