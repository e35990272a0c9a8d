#pragma once

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

#include "core/clock.h"
#include "domain/auth/auth_response_data.h"
#include "services/session/i_authorization_repository.h"

namespace talvora {

struct SessionRenewalTiming {
    std::chrono::milliseconds checkEvery = std::chrono::hours(1);
    // How often to look for a wake: the wall clock then moves on further than the timer.
    std::chrono::milliseconds probeEvery = std::chrono::minutes(1);
};

// Keeps the session's access token fresh: the token is refreshed once fewer than 10 whole hours
// of it remain, checked at start, every hour and after the machine wakes from sleep.
class SessionRenewal final : public QObject {
public:
    static constexpr int kRefreshThresholdHours = 10;
    using Timing = SessionRenewalTiming;

    // Whether `token` is due for a refresh at `now`. A token without an end time never is.
    static bool isDue(const AuthResponseData& token, std::chrono::system_clock::time_point now);

    SessionRenewal(std::shared_ptr<IAuthorizationRepository> repository,
                   std::shared_ptr<const IClock> clock, Timing timing = {});

    // Refreshes the current token when it is due, and waits for that. Safe to outlive this
    // object once started.
    QCoro::Task<void> check();

    // Starts (or stops) checking by itself.
    void start();
    void stop();

private:
    void _probe();

    std::shared_ptr<IAuthorizationRepository> _repository;
    std::shared_ptr<const IClock> _clock;
    Timing _timing;
    QTimer _hourly;
    QTimer _wakeProbe;
    std::chrono::system_clock::time_point _lastProbe;
};

}  // namespace talvora
