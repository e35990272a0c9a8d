#include "core/first_frame.h"

#include <QCoreApplication>
#include <QTimer>
#include <utility>
#include <vector>

#include "core/guarded.h"

namespace talvora {
namespace {

struct Waiting {
    bool awaited = false;
    bool reported = false;
    bool limited = false;
    int expected = 0;  // which expect a limit belongs to
    std::chrono::milliseconds atMost = FirstFrame::kLongestWait;
    std::vector<std::function<void()>> work;
};

Waiting& waiting() {
    static Waiting instance;
    return instance;
}

}  // namespace

void FirstFrame::expect(std::chrono::milliseconds atMost) {
    auto& state = waiting();
    state.awaited = true;
    state.atMost = atMost;
    ++state.expected;
}

bool FirstFrame::awaited() { return waiting().awaited; }

void FirstFrame::shown() {
    auto& state = waiting();
    if (!state.awaited || state.reported) return;
    state.reported = true;
    // Not inside the paint that reported it: the frame goes out first. Work added until then
    // still queues behind the rest.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        auto& state = waiting();
        state.awaited = false;
        state.reported = false;
        state.limited = false;
        for (const auto& step : std::exchange(state.work, {})) runGuarded(step);
    });
}

void FirstFrame::after(std::function<void()> work) {
    auto& state = waiting();
    if (state.awaited) {
        state.work.push_back(std::move(work));
        // Armed here rather than at `expect`, which comes before the application object.
        if (!state.limited && QCoreApplication::instance() != nullptr) {
            state.limited = true;
            QTimer::singleShot(state.atMost, QCoreApplication::instance(),
                               [expected = state.expected] {
                                   if (waiting().expected == expected) shown();
                               });
        }
        return;
    }
    work();
}

}  // namespace talvora
