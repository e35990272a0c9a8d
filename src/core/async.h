#pragma once

#include <QCoroTask>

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

}  // namespace talvora
