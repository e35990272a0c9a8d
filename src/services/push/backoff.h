#pragma once

#include <algorithm>
#include <chrono>

namespace talvora {

// Waits that double from `first` up to `ceiling`; reset() starts over at `first`.
class Backoff {
public:
    Backoff(std::chrono::milliseconds first, std::chrono::milliseconds ceiling)
        : _first(first), _ceiling(std::max(first, ceiling)), _next(first) {}

    // The wait before the next attempt; the one after it is twice as long.
    std::chrono::milliseconds next() {
        const auto wait = _next;
        _next = _next >= _ceiling / 2 ? _ceiling : _next * 2;
        return wait;
    }

    void reset() { _next = _first; }

private:
    std::chrono::milliseconds _first;
    std::chrono::milliseconds _ceiling;
    std::chrono::milliseconds _next;
};

}  // namespace talvora
