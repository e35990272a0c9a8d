#include "services/session/session_renewal.h"

#include "core/async.h"
#include "core/guarded.h"

namespace talvora {

bool SessionRenewal::isDue(const AuthResponseData& token,
                           std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    if (!token.accessTokenEndTime()) return false;
    const auto left = *token.accessTokenEndTime() - time_point_cast<milliseconds>(now);
    // Whole hours, rounded toward zero: 9 h 59 min counts as 9.
    return duration_cast<hours>(left).count() < kRefreshThresholdHours;
}

SessionRenewal::SessionRenewal(std::shared_ptr<IAuthorizationRepository> repository,
                               std::shared_ptr<const IClock> clock, Timing timing)
    : _repository(std::move(repository)), _clock(std::move(clock)), _timing(timing) {
    _hourly.setInterval(_timing.checkEvery);
    _wakeProbe.setInterval(_timing.probeEvery);
    connect(&_hourly, &QTimer::timeout, this, guarded([this] { detach(check()); }));
    connect(&_wakeProbe, &QTimer::timeout, this, guarded([this] { _probe(); }));
}

QCoro::Task<void> SessionRenewal::check() {
    const auto repository = _repository;
    const auto& token = repository->currentToken().value();
    if (!token || !isDue(*token, _clock->now())) co_return;
    co_await repository->refresh();
}

void SessionRenewal::start() {
    _lastProbe = _clock->now();
    _hourly.start();
    _wakeProbe.start();
}

void SessionRenewal::stop() {
    _hourly.stop();
    _wakeProbe.stop();
}

void SessionRenewal::_probe() {
    const auto now = _clock->now();
    const auto passed = now - _lastProbe;
    _lastProbe = now;
    // The timer does not run while the machine sleeps; the wall clock does. A slow loop turn
    // can look like a short sleep too, which costs no more than a check.
    if (passed > 2 * _timing.probeEvery) detach(check());
}

}  // namespace talvora
