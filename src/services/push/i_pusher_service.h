#pragma once

#include <QCoroTask>

#include <cstdint>
#include <string>

#include "core/observable.h"

namespace talvora {

// The operator's private real-time channel: opened after sign-in, closed at sign-out.
class IPusherService {
public:
    virtual ~IPusherService() = default;

    // Opens the connection and subscribes to the signed-in operator's channel.
    virtual QCoro::Task<void> start() = 0;
    // Creates the private channel for that user and adds it to the subscribed channels.
    virtual void initChannel(std::int64_t userId, const std::string& accessToken) = 0;
    // Unsubscribes and forgets the channels and handlers.
    virtual QCoro::Task<void> clear() = 0;
    // Live updates are paused: signed in, but the channel has not been subscribed for longer
    // than a short grace. False while signed out.
    virtual Observable<bool>& livePaused() = 0;
};

}  // namespace talvora
