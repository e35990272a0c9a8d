#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QEvent>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace talvora::test {

// Runs the loop until `done` holds or the time is up; returns whether it held.
template <typename Predicate>
bool spinUntil(Predicate done, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Lets queued deliveries run (state holders publish as queued events).
inline void drainEvents() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

class TaskTimeout : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Awaits a task under a timeout, so a hung co_await fails the test instead of stalling CI.
// Failures the task ends with are rethrown here.
template <typename T>
T await(QCoro::Task<T> task, int timeoutMs = 10000) {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    std::exception_ptr failure;
    bool finished = false;
    auto runner = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                result = true;
            } else {
                result = co_await task;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
    };
    auto running = runner();
    if (!spinUntil([&] { return finished; }, timeoutMs)) throw TaskTimeout("task timed out");
    if (failure) std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// Captures every log line written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& lines() const { return _lines; }
    std::string joined() const;
    bool contains(const std::string& text) const { return joined().find(text) != std::string::npos; }

private:
    std::vector<std::string> _lines;
};

}  // namespace talvora::test
