#pragma once

#include "platform/desktop/i_global_key_source.h"

// Plain Win32 and standard C++ only: this pair of files is syntax-checked with mingw-w64.
namespace talvora {

// A low-level keyboard hook (WH_KEYBOARD_LL). It runs on the thread that starts it, which must
// pump messages (the GUI thread does); events are never swallowed, only observed.
class GlobalKeySourceWindows final : public IGlobalKeySource {
public:
    GlobalKeySourceWindows() = default;
    ~GlobalKeySourceWindows() override;
    GlobalKeySourceWindows(const GlobalKeySourceWindows&) = delete;
    GlobalKeySourceWindows& operator=(const GlobalKeySourceWindows&) = delete;

    bool start(Handler handler) override;
    std::string unavailableReason() const override { return _unavailableReason; }

    // Called by the hook procedure.
    void deliver(int virtualKey, bool isKeyUp);

private:
    void* _hook = nullptr;  // HHOOK, kept opaque so this header needs no <windows.h>
    Handler _handler;
    std::string _unavailableReason;
};

}  // namespace talvora
