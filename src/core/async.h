#pragma once

#include <QCoroTask>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <coroutine>

#include "core/failure_handler.h"

namespace talvora {

// Starts a task without waiting for it. A failure it ends with goes to the global failure
// handler instead of vanishing with the dropped task.
template <typename T>
void detach(QCoro::Task<T> task) {
    [](QCoro::Task<T> running) -> QCoro::Task<void> {
        try {
            co_await running;
        } catch (...) {
            reportFailure(std::current_exception());
        }
    }(std::move(task));
}

// Resumes the awaiting coroutine from the event loop once `wait` has passed. A plain single-shot
// timer rather than a QTimer object awaited in a coroutine frame, which the sanitizers flag.
struct delay {  // NOLINT(readability-identifier-naming): read as a call, co_await delay(...)
    std::chrono::milliseconds wait;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) const {
        QTimer::singleShot(std::max(wait, std::chrono::milliseconds::zero()),
                           [waiting] { waiting.resume(); });
    }
    void await_resume() const noexcept {}
};

}  // namespace talvora
