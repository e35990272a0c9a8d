/*
 * Runs a callback every period on a Qt timer, wrapped by guarded(), and stops when the object is
 * destroyed.
 */
#pragma once

#include <QTimer>

#include "core/guarded.h"
#include "services/desktop/update/i_repeating_timer.h"

namespace talvora {

class RepeatingTimer final : public IRepeatingTimer {
public:
    void start(std::chrono::seconds period, std::function<void()> tick) override {
        // Without this, a second start() would run the old callback beside the new one.
        _timer.disconnect();
        QObject::connect(&_timer, &QTimer::timeout, &_timer, guarded(std::move(tick)));
        _timer.start(period);
    }

private:
    QTimer _timer;
};

}  // namespace talvora
