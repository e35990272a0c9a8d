#pragma once

#include <QObject>

#include <cstdint>
#include <optional>
#include <thread>

#include "platform/desktop/i_global_key_source.h"

namespace talvora {

// One key event as a low-level keyboard hook sees it, or nothing for what is not one.
struct HookKey {
    int virtualKey;
    bool isKeyUp;
    bool operator==(const HookKey&) const = default;
};
std::optional<HookKey> hookKeyOf(int code, std::uintptr_t message, unsigned virtualKey,
                                 unsigned flags);

// A low-level keyboard hook (WH_KEYBOARD_LL) on a thread of its own with its own message loop:
// the system silently drops a hook that does not answer in time, which a main thread busy with
// the disk would not. Events are posted to the thread that started the source, in order, and
// never swallowed, only observed.
class GlobalKeySourceWindows final : public IGlobalKeySource {
public:
    GlobalKeySourceWindows() = default;
    ~GlobalKeySourceWindows() override;
    GlobalKeySourceWindows(const GlobalKeySourceWindows&) = delete;
    GlobalKeySourceWindows& operator=(const GlobalKeySourceWindows&) = delete;

    bool start(Handler handler) override;
    std::string unavailableReason() const override { return _unavailableReason; }

    // Called on the hook's thread.
    void post(HookKey key);

private:
    void _deliver(HookKey key);

    QObject _receiver;  // lives on the starting thread; events are queued to it
    std::thread _thread;
    unsigned long _threadId = 0;
    Handler _handler;
    std::string _unavailableReason;
};

}  // namespace talvora
