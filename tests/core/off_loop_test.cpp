#include "core/off_loop.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <chrono>

#include "core/first_frame.h"
#include "test_support.h"

namespace talvora {
namespace {

using namespace std::chrono_literals;

QThread* runningThread() { return QThread::currentThread(); }

// Where the work ran, awaited without taking it over, as the library's reads wait.
QThread* awaitedThread(QFuture<QThread*> future) {
    return test::await([](QFuture<QThread*> running) -> QCoro::Task<QThread*> {
        co_return co_await running;
    }(std::move(future)));
}

TEST(OffLoop, WorkGivenBeforeTheAwaitedFrameWaitsForItUnlessItsCallerBlocks) {
    FirstFrame::expect();
    holdOffLoopUntilFirstFrame(1min);
    auto held = offLoop(runningThread);
    auto blockedOn = offLoop(runningThread);
    test::drainEvents();
    EXPECT_FALSE(held.isFinished());
    // A caller that cannot wait for the frame runs the work itself.
    EXPECT_EQ(blockedOn.result(), QThread::currentThread());

    FirstFrame::shown();
    test::drainEvents();
    EXPECT_NE(awaitedThread(held), QThread::currentThread());
    // Once the frame is out nothing waits.
    EXPECT_NE(awaitedThread(offLoop(runningThread)), QThread::currentThread());
}

TEST(OffLoop, HeldWorkStartsAfterTheLongestHoldWithoutAFrame) {
    FirstFrame::expect();
    holdOffLoopUntilFirstFrame(50ms);
    EXPECT_NE(awaitedThread(offLoop(runningThread)), QThread::currentThread());
    FirstFrame::shown();
    test::drainEvents();
}

TEST(OffLoop, TheLoopsEndWaitsForTheWorkGivenEvenWhileItIsHeld) {
    FirstFrame::expect();
    holdOffLoopUntilFirstFrame(1min);
    std::atomic<int> done = 0;
    auto slow = offLoop([&done] {
        QThread::msleep(20);
        return ++done;
    });
    auto queued = offLoop([&done] { return ++done; });
    finishOffLoopWork();
    EXPECT_EQ(done, 2);
    EXPECT_TRUE(slow.isFinished() && queued.isFinished());
    FirstFrame::shown();
    test::drainEvents();
}

}  // namespace
}  // namespace talvora
