/*
 * Runs one scenario for each kind of callback that can throw: listeners, a listener's condition, a
 * timer and a detached task. Each row arranges a throw with more work behind it, and a shared loop
 * then waits until that work has run and CollectFailures holds the text. It also checks that one
 * throw is reported once and that a fresh timer still fires.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>
#include <functional>
#include <stdexcept>

#include "core/async.h"
#include "core/failure_handler.h"
#include "core/guarded.h"
#include "core/observable.h"
#include "core/state_holder.h"
#include "test_support.h"

namespace talvora {
namespace {

class Counter : public StateHolder<int> {
public:
    Counter() : StateHolder(0) {}
    void set(int value) { publish(value); }
};

// Installs itself as the global failure handler for as long as it lives. The handler holds this,
// so the destructor has to take it out again before _texts is gone.
class CollectFailures {
public:
    CollectFailures() {
        setGlobalFailureHandler([this](std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                _texts.push_back(e.what());
            }
        });
    }
    ~CollectFailures() { setGlobalFailureHandler({}); }
    const std::vector<std::string>& texts() const { return _texts; }

private:
    std::vector<std::string> _texts;
};

// Each source throws once from code the loop calls; the failure must reach the global handler,
// the work queued behind it must still run, and the loop must go on.
TEST(FailureSources, EveryThrowingCallbackReachesTheHandlerAndTheLoopGoesOn) {
    // Whatever must outlive arrange goes into keep, because most of these callbacks run only after
    // arrange has returned.
    struct Case {
        const char* name;
        // Arranges a throw and sets `after` once the work behind the throw has run.
        std::function<void(bool& after, std::shared_ptr<void>& keep)> arrange;
    };
    const Case cases[] = {
        {"state-holder listener",
         [](bool& after, std::shared_ptr<void>& keep) {
             // Delivery waits for the loop, so the holder is handed to keep; otherwise it would be
             // destroyed before its listeners were called.
             auto holder = std::make_shared<Counter>();
             holder->listen([](const int&) { throw std::runtime_error("listener"); });
             holder->listen([&after](const int&) { after = true; });
             holder->set(1);
             keep = holder;
         }},
        {"state-holder condition",
         [](bool& after, std::shared_ptr<void>& keep) {
             auto holder = std::make_shared<Counter>();
             holder->listen(
                 [](const int&) { ADD_FAILURE() << "a failed condition lets through"; },
                 [](const int&, const int&) -> bool { throw std::runtime_error("condition"); });
             holder->listen([&after](const int&) { after = true; });
             holder->set(1);
             keep = holder;
         }},
        {"observable listener",
         [](bool& after, std::shared_ptr<void>&) {
             // No keep is needed here: set calls the listeners before it returns, so a local
             // object lives long enough.
             Observable<int> value;
             value.addListener([](const int&) { throw std::runtime_error("observable"); });
             value.addListener([&after](const int&) { after = true; });
             value.set(1);
         }},
        {"timer callback",
         [](bool& after, std::shared_ptr<void>& keep) {
             auto context = std::make_shared<QObject>();
             // The callback runs straight from Qt's event loop, which an exception must not pass
             // through; guarded catches it and reports it.
             QTimer::singleShot(0, context.get(),
                                guarded([] { throw std::runtime_error("timer"); }));
             QTimer::singleShot(0, context.get(), [&after] { after = true; });
             keep = context;
         }},
        {"detached task",
         [](bool& after, std::shared_ptr<void>&) {
             detach([]() -> QCoro::Task<void> {
                 co_await delay{std::chrono::milliseconds(0)};
                 throw std::runtime_error("task");
             }());
             QTimer::singleShot(1, [&after] { after = true; });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order of these three locals matters: keep is destroyed first, while the flag and the
        // collector that its callbacks use still exist.
        CollectFailures failures;
        bool after = false;
        std::shared_ptr<void> keep;
        c.arrange(after, keep);
        ASSERT_TRUE(test::spinUntil([&] { return after && !failures.texts().empty(); }));
        EXPECT_EQ(failures.texts().size(), 1u);

        bool loopRuns = false;
        QTimer::singleShot(0, [&loopRuns] { loopRuns = true; });
        EXPECT_TRUE(test::spinUntil([&] { return loopRuns; }));
    }
}

}  // namespace
}  // namespace talvora
