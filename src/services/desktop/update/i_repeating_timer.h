#pragma once

#include <chrono>
#include <functional>

namespace talvora {

// A timer that ticks every period until it is destroyed; replaced in tests to move time.
class IRepeatingTimer {
public:
    virtual ~IRepeatingTimer() = default;
    virtual void start(std::chrono::seconds period, std::function<void()> tick) = 0;
};

}  // namespace talvora
