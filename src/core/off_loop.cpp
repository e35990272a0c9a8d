#include "core/off_loop.h"

#include <QSemaphore>
#include <memory>

#include "core/first_frame.h"

namespace talvora {
namespace {

struct Pool {
    QThreadPool pool;
    std::shared_ptr<QSemaphore> gate;

    // A gate still closed at exit would keep the pool from ever being done.
    ~Pool() {
        if (gate) gate->release();
    }
};

Pool& shared() {
    static Pool instance;
    return instance;
}

}  // namespace

QThreadPool& offLoopPool() { return shared().pool; }

void holdOffLoopUntilFirstFrame(std::chrono::milliseconds atMost) {
    auto& state = shared();
    if (!FirstFrame::awaited() || state.gate) return;
    // One thread, taken by a task that waits at the gate: what comes later queues behind it,
    // where a blocking wait for its result can still take it over.
    const int usual = state.pool.maxThreadCount();
    state.gate = std::make_shared<QSemaphore>();
    state.pool.setMaxThreadCount(1);
    state.pool.start([gate = state.gate, atMost] { gate->tryAcquire(1, int(atMost.count())); });
    FirstFrame::after([&state, usual] {
        state.gate->release();
        state.gate.reset();
        state.pool.setMaxThreadCount(usual);
    });
}

void finishOffLoopWork() {
    auto& state = shared();
    if (state.gate) state.gate->release();
    state.pool.waitForDone();
}

}  // namespace talvora
