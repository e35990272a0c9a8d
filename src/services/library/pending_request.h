#pragma once

#include <QCoroTask>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace talvora::library_detail {

// One request of a download, made before it is sent so that its turn can wait for it whether it
// went out early, goes out later or never does. Its outcome is kept, so a handler can be attached
// after the fact and a wait can ask for it later; a request sent is never cancelled.
template <typename T>
class PendingRequest {
    struct Outcome;

public:
    using Handler = std::function<void(const T&)>;
    // Sends the request; holds whatever the request depends on (the client) until it ends.
    using Start = std::function<QCoro::Task<T>()>;

    explicit PendingRequest(Start start) : _outcome(std::make_shared<Outcome>()) {
        _outcome->start = std::move(start);
    }

    // Sends it; completes when it has ended, and never fails. At most once.
    QCoro::Task<void> send() { return _send(_outcome); }
    // It will never be sent: whoever waits for it goes on, with neither result nor failure.
    void drop() {
        _outcome->start = nullptr;
        _settle(_outcome, nullptr);
    }

    bool isUnsent() const { return static_cast<bool>(_outcome->start); }
    bool hasEnded() const { return _outcome->ended; }
    const std::optional<T>& result() const { return _outcome->result; }
    const std::exception_ptr& failure() const { return _outcome->failure; }
    // When it ended, across all requests: the order of arrival, and of failures.
    std::uint64_t endOrder() const { return _outcome->endOrder; }

    // Runs `handler` with the result once the request succeeds (at once when it already has).
    void attach(Handler handler) {
        if (_outcome->result) {
            handler(*_outcome->result);
            return;
        }
        if (!_outcome->ended) _outcome->handler = std::move(handler);
    }

    // Resumes once the request has ended or was dropped.
    struct Ended {
        std::shared_ptr<Outcome> outcome;
        bool await_ready() const noexcept { return outcome->ended; }
        void await_suspend(std::coroutine_handle<> waiting) { outcome->waiting.push_back(waiting); }
        void await_resume() const noexcept {}
    };
    Ended ended() const { return Ended{_outcome}; }

private:
    struct Outcome {
        Start start;
        std::optional<T> result;
        std::exception_ptr failure;
        std::uint64_t endOrder = 0;
        bool ended = false;
        Handler handler;
        std::vector<std::coroutine_handle<>> waiting;
    };

    static std::uint64_t _nextEndOrder() {
        static std::uint64_t counter = 0;
        return ++counter;
    }

    // Shared, not referenced: a resumed waiter may drop every other owner.
    static void _settle(std::shared_ptr<Outcome> outcome, std::exception_ptr failure) {
        outcome->ended = true;
        outcome->endOrder = _nextEndOrder();
        // Every request is waited for, so its failure reaches whoever waits; reporting it here
        // as well would log one fault twice.
        outcome->failure = failure;
        if (!failure && outcome->result && outcome->handler) {
            auto handler = std::move(outcome->handler);
            handler(*outcome->result);
        }
        for (auto waiting : std::exchange(outcome->waiting, {})) waiting.resume();
    }

    static QCoro::Task<void> _send(std::shared_ptr<Outcome> outcome) {
        // Kept in this frame until the end: it holds what the request depends on.
        const Start start = std::exchange(outcome->start, nullptr);
        std::exception_ptr failure;
        try {
            // Kept out of a larger expression: g++ 12 mishandles co_await inside arguments.
            auto request = start();
            T value = co_await std::move(request);
            outcome->result.emplace(std::move(value));
        } catch (...) {
            failure = std::current_exception();
        }
        _settle(std::move(outcome), failure);
    }

    std::shared_ptr<Outcome> _outcome;
};

}  // namespace talvora::library_detail
