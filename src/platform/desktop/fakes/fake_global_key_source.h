/*
 * Plays a global key source whose availability is fixed at construction. A successful start()
 * stores the handler, and down() and up() then call it synchronously on the caller's thread; start
 * attempts are counted even when refused.
 */
#pragma once

#include "platform/desktop/i_global_key_source.h"

namespace talvora {

// Lets a test press keys "anywhere on the desktop".
class FakeGlobalKeySource final : public IGlobalKeySource {
public:
    explicit FakeGlobalKeySource(bool available = true) : _available(available) {}

    bool start(Handler handler) override {
        ++_starts;
        if (!_available) return false;
        _handler = std::move(handler);
        return true;
    }
    std::string unavailableReason() const override { return _available ? "" : "no keys here"; }

    void down(int virtualKey) { _send(virtualKey, false); }
    void up(int virtualKey) { _send(virtualKey, true); }
    int starts() const { return _starts; }

private:
    void _send(int virtualKey, bool isKeyUp) {
        // Without a successful start() there is no handler, and the key is dropped.
        if (_handler) _handler(virtualKey, isKeyUp);
    }

    bool _available;
    Handler _handler;
    int _starts = 0;
};

}  // namespace talvora
