#pragma once

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

#include "core/async.h"
#include "core/guarded.h"

namespace talvora {

// A holder of one current state. Publishing sets the state at once and delivers it to the
// listeners later, as a queued event of the loop, in order of publication. A listener sees only
// states published after it was attached. A state equal to the current one is not published.
// This is the "direct" kind: subclasses change it through their own operations.
template <typename State>
class StateHolder {
public:
    using Listener = std::function<void(const State&)>;
    // Decides from the previous and the new state whether a listener is called.
    using Condition = std::function<bool(const State& previous, const State& next)>;

    explicit StateHolder(State initial) : _state(std::move(initial)) {}
    virtual ~StateHolder() = default;
    StateHolder(const StateHolder&) = delete;
    StateHolder& operator=(const StateHolder&) = delete;

    const State& state() const { return _state; }
    bool isClosed() const { return _closed; }

    // Listens for as long as the holder lives (or until `context` is destroyed, when given).
    void listen(Listener listener, Condition condition = {}, QObject* context = nullptr) {
        _listeners.push_back(
            {_published, std::move(listener), std::move(condition), context, context != nullptr});
    }
    void listen(QObject* context, Listener listener, Condition condition = {}) {
        listen(std::move(listener), std::move(condition), context);
    }

    // Stops every delivery, pending ones included; later publications are ignored.
    virtual void close() {
        _closed = true;
        _listeners.clear();
        _mailbox.reset();
    }

protected:
    void publish(State next) {
        if constexpr (std::equality_comparable<State>) {
            if (next == _state) return;
        }
        publishEvenIfEqual(std::move(next));
    }

    // For holders whose every change counts, even one to an equal state.
    void publishEvenIfEqual(State next) {
        if (_closed) return;
        State previous = std::exchange(_state, next);
        const auto sequence = ++_published;
        QMetaObject::invokeMethod(
            _mailbox.get(),
            [this, sequence, previous = std::move(previous), next = std::move(next)] {
                deliver(sequence, previous, next);
            },
            Qt::QueuedConnection);
    }

private:
    struct Entry {
        unsigned long long attachedAfter;  // publications before attaching are not seen
        Listener listener;
        Condition condition;
        QPointer<QObject> context;
        bool hasContext;
    };

    void deliver(unsigned long long sequence, const State& previous, const State& next) {
        std::erase_if(_listeners, [](const Entry& e) { return e.hasContext && !e.context; });
        const auto listeners = _listeners;  // a listener may attach another
        for (const auto& entry : listeners) {
            if (_closed) return;
            if (sequence <= entry.attachedAfter) continue;
            if (entry.hasContext && !entry.context) continue;
            bool wanted = !entry.condition;
            if (entry.condition) runGuarded([&] { wanted = entry.condition(previous, next); });
            if (!wanted) continue;
            runGuarded(entry.listener, next);  // one failing listener must not starve the rest
        }
    }

    State _state;
    bool _closed = false;
    unsigned long long _published = 0;
    std::vector<Entry> _listeners;
    std::unique_ptr<QObject> _mailbox = std::make_unique<QObject>();
};

// The event-driven kind: each event type has one handler, which may wait and may publish several
// states. Handlers of different events interleave; a failing handler goes to the global handler.
template <typename State>
class Bloc : public StateHolder<State> {
public:
    using StateHolder<State>::StateHolder;

    template <typename Event>
    void add(Event event) {
        if (this->isClosed()) return;
        const auto found = _handlers.find(std::type_index(typeid(Event)));
        Q_ASSERT_X(found != _handlers.end(), "Bloc::add", "no handler registered for event");
        if (found == _handlers.end()) return;
        detach(found->second(std::make_shared<Event>(std::move(event))));
    }

protected:
    // Register handlers as `[this](const E& e) { return _onE(e); }`: the handler's frame must not
    // depend on a lambda object that could go away while it waits.
    template <typename Event>
    void on(std::function<QCoro::Task<void>(const Event&)> handler) {
        _handlers[std::type_index(typeid(Event))] =
            [handler = std::move(handler)](std::shared_ptr<void> event) {
                return run<Event>(handler, std::static_pointer_cast<Event>(std::move(event)));
            };
    }

private:
    // Parameters live in the coroutine frame, so the event outlives every wait of its handler.
    template <typename Event>
    static QCoro::Task<void> run(std::function<QCoro::Task<void>(const Event&)> handler,
                                 std::shared_ptr<Event> event) {
        co_await handler(*event);
    }

    std::map<std::type_index, std::function<QCoro::Task<void>(std::shared_ptr<void>)>> _handlers;
};

}  // namespace talvora
