#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "core/guarded.h"

namespace talvora {

// One value with change listeners. Storing a value equal to the current one tells nobody;
// another value calls every listener synchronously, in order of registration. Sequences that
// should compare by identity are held as shared_ptr, whose == is identity.
template <typename T>
class Observable {
public:
    using Listener = std::function<void(const T&)>;

    explicit Observable(T initial = T{}) : _value(std::move(initial)) {}

    const T& value() const { return _value; }

    void set(T next) {
        if (next == _value) return;
        _value = std::move(next);
        // Copy: a listener may add another listener while we iterate.
        const auto listeners = _listeners;
        for (const auto& entry : listeners) runGuarded(entry.second, _value);
    }

    int addListener(Listener listener) {
        _listeners.emplace_back(++_lastId, std::move(listener));
        return _lastId;
    }

    void removeListener(int id) {
        std::erase_if(_listeners, [id](const auto& entry) { return entry.first == id; });
    }

private:
    T _value;
    std::vector<std::pair<int, Listener>> _listeners;
    int _lastId = 0;
};

}  // namespace talvora
