#pragma once

#include <string>

namespace talvora {

// What the reconnect loop writes to the log: the first failure with its reason, then one line
// per change of state. A machine that stays offline must not add a line every few seconds.
class ConnectionLog {
public:
    // An attempt to connect failed; `failure` is the whole line ("pusher: connection failed: ...").
    // True when it was written, that is when it differs from the failure before.
    bool failed(const std::string& failure);
    // An established connection went away and the client is reconnecting.
    void lost(const std::string& reason);
    void established();

private:
    enum class State { fresh, connected, lost, failing };
    State _state = State::fresh;
    std::string _failure;
    int _failedAttempts = 0;
};

}  // namespace talvora
