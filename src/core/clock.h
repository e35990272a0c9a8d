#pragma once

#include <chrono>

namespace talvora {

// A replaceable clock: token ages, refresh rules and periodic checks read it, so tests can move
// time without sleeping.
class IClock {
public:
    virtual ~IClock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
};

class SystemClock final : public IClock {
public:
    std::chrono::system_clock::time_point now() const override {
        return std::chrono::system_clock::now();
    }
};

}  // namespace talvora
