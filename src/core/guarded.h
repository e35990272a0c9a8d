#pragma once

#include <concepts>
#include <exception>
#include <utility>

#include "core/failure_handler.h"

namespace talvora {

// Runs `call`; a failure it ends with goes to the global failure handler. For code the event loop
// calls (listeners, timer callbacks), where an escaping exception would end the program.
template <typename Call, typename... Args>
void runGuarded(Call&& call, Args&&... args) noexcept {
    try {
        std::forward<Call>(call)(std::forward<Args>(args)...);
    } catch (...) {
        reportFailure(std::current_exception());
    }
}

// Wraps a callback so that no failure escapes it into the event loop. Constrained so that a
// signal connection sees the callback's real arity.
template <typename Call>
auto guarded(Call call) {
    return [call = std::move(call)]<typename... Args>(Args&&... args) mutable
        requires std::invocable<Call&, Args...>
    { runGuarded(call, std::forward<Args>(args)...); };
}

}  // namespace talvora
