/*
 * Turns the outcomes of connection attempts into log lines, with the last state deciding what is
 * written.
 */
#include "services/push/connection_log.h"

#include "core/logger.h"

namespace talvora {

bool ConnectionLog::failed(const std::string& failure) {
    if (_state != State::failing) _failedAttempts = 0;
    ++_failedAttempts;
    // Repeats are counted but not written: the same failure three times gives one line, and
    // established() then reports 3 failed attempts.
    if (_state == State::failing && failure == _failure) return false;
    _state = State::failing;
    _failure = failure;
    printToLog(failure);
    return true;
}

void ConnectionLog::lost(const std::string& reason) {
    _state = State::lost;
    printToLog("pusher: connection lost (" + reason + "), reconnecting");
}

void ConnectionLog::established() {
    if (_state == State::failing) {
        printToLog("pusher: connected again after " + std::to_string(_failedAttempts) +
                   (_failedAttempts == 1 ? " failed attempt" : " failed attempts"));
    } else if (_state == State::lost) {
        printToLog("pusher: connected again");
    }
    _state = State::connected;
}

}  // namespace talvora
