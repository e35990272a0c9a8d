/*
 * Checks the notification rules that the rest of the program builds on. An Observable calls its
 * listeners inside set, while a StateHolder delivers only when the event loop runs, so the holder
 * tests drain events before they look. A Bloc starts a coroutine for each event it is given, and a
 * failure in one of these, or in a detached task, ends in the global failure handler.
 */
#include <gtest/gtest.h>

#include "core/async.h"
#include "core/error_logs_cubit.h"
#include "core/failure.h"
#include "core/observable.h"
#include "core/state_holder.h"
#include "test_support.h"

namespace talvora {
namespace {

TEST(Observable, SilentOnEqualValuesAndSequencesCompareByIdentity) {
    Observable<int> number(1);
    std::vector<int> seen;
    number.addListener([&](int v) { seen.push_back(v); });
    number.set(1);
    number.set(2);
    number.set(2);
    EXPECT_EQ(seen, std::vector<int>{2});

    using List = std::shared_ptr<const std::vector<int>>;
    Observable<List> list(std::make_shared<const std::vector<int>>(std::vector<int>{1}));
    int calls = 0;
    list.addListener([&](const List&) { ++calls; });
    // Setting the pointer already held counts as equal. The next line sets another pointer to the
    // same contents, {1}, which counts as a change, so calls ends at 1 and not 0 or 2.
    list.set(list.value());
    list.set(std::make_shared<const std::vector<int>>(std::vector<int>{1}));
    EXPECT_EQ(calls, 1) << "an equal but new sequence is a change";
}

class Counter : public StateHolder<int> {
public:
    Counter() : StateHolder(0) {}
    void set(int value) { publish(value); }
};

TEST(StateHolder, DeliversAfterThePublishingCallInOrder) {
    Counter counter;
    std::vector<int> seen;
    counter.listen([&](int v) { seen.push_back(v); });
    counter.set(1);
    counter.set(2);
    counter.set(2);  // equal to the current state: not published
    counter.set(3);
    EXPECT_TRUE(seen.empty()) << "delivery must not happen inside the publishing call";
    EXPECT_EQ(counter.state(), 3);
    test::drainEvents();
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(StateHolder, ListenerSeesOnlyLaterStatesAndHonoursItsCondition) {
    Counter counter;
    // State 1 is published before either listener exists, so neither may receive it, although the
    // event loop has not run yet.
    counter.set(1);
    std::vector<int> all, even;
    counter.listen([&](int v) { all.push_back(v); });
    // The condition's second argument is the new state: 2 passes the test for even numbers and 3
    // is held back.
    counter.listen([&](int v) { even.push_back(v); }, [](int, int next) { return next % 2 == 0; });
    counter.set(2);
    counter.set(3);
    test::drainEvents();
    EXPECT_EQ(all, (std::vector<int>{2, 3}));
    EXPECT_EQ(even, (std::vector<int>{2}));
}

TEST(StateHolder, CloseDropsPendingDeliveries) {
    Counter counter;
    int calls = 0;
    counter.listen([&](int) { ++calls; });
    counter.set(1);
    counter.close();
    // The delivery of 1 is still queued when close drops it, and publishing after close must add
    // none.
    counter.set(2);
    test::drainEvents();
    EXPECT_EQ(calls, 0);
}

struct Slow {
    int value;
};
struct Fast {
    int value;
};
struct Broken {};

class Recorder : public Bloc<int> {
public:
    Recorder() : Bloc(0) {
        on<Slow>([this](const Slow& e) { return _slow(e); });
        on<Fast>([this](const Fast& e) { return _fast(e); });
        on<Broken>([this](const Broken& e) { return _broken(e); });
    }

private:
    // The event is taken by value because the coroutine goes on after the wait, when a reference
    // to the caller's event could be dangling.
    QCoro::Task<void> _slow(Slow event) {
        co_await delay(std::chrono::milliseconds(50));
        publish(event.value);
    }
    QCoro::Task<void> _fast(Fast event) {
        publish(event.value);
        co_return;
    }
    QCoro::Task<void> _broken(Broken) {
        throw PlainFailure("handler failed");
        // Never reached, but a co_return makes this function a coroutine, so the throw lands in
        // the returned task and not in the caller.
        co_return;
    }
};

TEST(Bloc, HandlersInterleaveAndFailuresReachTheGlobalHandler) {
    std::vector<std::string> reported;
    setGlobalFailureHandler([&](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            reported.push_back(e.what());
        }
    });
    Recorder bloc;
    std::vector<int> seen;
    bloc.listen([&](int v) { seen.push_back(v); });
    bloc.add(Slow{1});
    bloc.add(Fast{2});
    bloc.add(Broken{});
    // Slow publishes 1 only after 50 ms and Fast publishes 2 without waiting, so the states arrive
    // as 2, 1 although Slow was added first.
    ASSERT_TRUE(test::spinUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<int>{2, 1})) << "the fast handler must not wait for the slow one";
    EXPECT_EQ(reported, std::vector<std::string>{"handler failed"});
    setGlobalFailureHandler({});
}

TEST(Detach, SendsTheFailureToTheGlobalHandler) {
    int reported = 0;
    setGlobalFailureHandler([&](std::exception_ptr) { ++reported; });
    // The lambda captures nothing because the closure itself is gone after this statement, while
    // its coroutine still has to resume and throw.
    detach([]() -> QCoro::Task<void> {
        co_await delay(std::chrono::milliseconds(5));
        throw PlainFailure("late");
    }());
    EXPECT_TRUE(test::spinUntil([&] { return reported == 1; }));
    setGlobalFailureHandler({});
}

TEST(ErrorLogsCubit, EveryChangePublishesANewList) {
    ErrorLogsCubit logs;
    std::vector<std::vector<std::string>> published;
    logs.listen([&](const std::vector<std::string>& list) { published.push_back(list); });
    logs.save("a");
    logs.save("a");
    logs.clear();
    logs.clear();  // an empty log cleared again still tells its listeners
    test::drainEvents();
    using L = std::vector<std::string>;
    EXPECT_EQ(published, (std::vector<L>{{"a"}, {"a", "a"}, {}, {}}));
}

}  // namespace
}  // namespace talvora
