#pragma once

#include <QCoroTask>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>


namespace talvora::library_detail {

// A request that is already in flight. Its outcome is kept so that a handler can be attached
// after the fact and a wait can ask for it later; the task itself is never cancelled.
template <typename T>
class PendingRequest {
public:
    using Handler = std::function<void(const T&)>;

    // `request` is already running; `keepAlive` holds whatever the request depends on (the
    // client) until it completes, even when nobody waits for it any more.
    template <typename KeepAlive>
    static PendingRequest start(QCoro::Task<T> request, KeepAlive keepAlive) {
        PendingRequest pending;
        pending._outcome = std::make_shared<Outcome>();
        pending._done = _follow(std::move(request), pending._outcome, std::move(keepAlive));
        return pending;
    }

    // Runs `handler` with the result once the request succeeds (at once when it already has).
    void attach(Handler handler) {
        if (_outcome->result) {
            handler(*_outcome->result);
            return;
        }
        if (!_outcome->finished) _outcome->handler = std::move(handler);
    }

    // Completes when the request has; never fails.
    QCoro::Task<void> finished() { return std::move(_done); }

    const std::exception_ptr& failure() const { return _outcome->failure; }
    // Orders failures by the moment they happened, across all requests.
    std::uint64_t failureOrder() const { return _outcome->failureOrder; }

private:
    struct Outcome {
        std::optional<T> result;
        std::exception_ptr failure;
        std::uint64_t failureOrder = 0;
        bool finished = false;
        Handler handler;
    };

    static std::uint64_t _nextFailureOrder() {
        static std::uint64_t counter = 0;
        return ++counter;
    }

    template <typename KeepAlive>
    static QCoro::Task<void> _follow(QCoro::Task<T> request, std::shared_ptr<Outcome> outcome,
                                     KeepAlive keepAlive) {
        std::exception_ptr failure;
        try {
            // Kept out of a larger expression: g++ 12 mishandles co_await inside arguments.
            T value = co_await std::move(request);
            outcome->result.emplace(std::move(value));
        } catch (...) {
            failure = std::current_exception();
        }
        outcome->finished = true;
        if (failure) {
            // Every request is waited for, so its failure reaches whoever waits; reporting it
            // here as well would log one fault twice.
            outcome->failure = failure;
            outcome->failureOrder = _nextFailureOrder();
        } else if (outcome->handler) {
            auto handler = std::move(outcome->handler);
            handler(*outcome->result);
        }
        (void)keepAlive;
    }

    std::shared_ptr<Outcome> _outcome;
    QCoro::Task<void> _done;
};

}  // namespace talvora::library_detail
