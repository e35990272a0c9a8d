#pragma once

#include <chrono>

#include "core/clock.h"

namespace talvora::test {

// A clock that stands still until the test moves it.
class ManualClock final : public IClock {
public:
    std::chrono::system_clock::time_point now() const override { return at; }
    std::chrono::system_clock::time_point at =
        std::chrono::sys_days(std::chrono::year(2024) / 3 / 14) + std::chrono::hours(9);
};

}  // namespace talvora::test
