#include "platform/desktop/global_key_source_windows.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <exception>
#include <string>

#include "core/failure_handler.h"

namespace talvora {
namespace {

// The hook procedure has no user pointer; one source is active per process.
GlobalKeySourceWindows* activeSource = nullptr;

LRESULT CALLBACK lowLevelKeyboardProc(int code, WPARAM message, LPARAM data) {
    if (code == HC_ACTION && activeSource != nullptr) {
        const auto* info = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
        const bool isKeyUp = message == WM_KEYUP || message == WM_SYSKEYUP ||
                             (info->flags & LLKHF_UP) != 0;
        if (info->vkCode != 0) activeSource->deliver(static_cast<int>(info->vkCode), isKeyUp);
    }
    return CallNextHookEx(nullptr, code, message, data);
}

}  // namespace

GlobalKeySourceWindows::~GlobalKeySourceWindows() {
    if (_hook != nullptr) UnhookWindowsHookEx(static_cast<HHOOK>(_hook));
    if (activeSource == this) activeSource = nullptr;
}

bool GlobalKeySourceWindows::start(Handler handler) {
    if (_hook != nullptr) return true;
    if (activeSource != nullptr) {
        _unavailableReason = "another keyboard hook of this process is active";
        return false;
    }
    _handler = std::move(handler);
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, lowLevelKeyboardProc, GetModuleHandleW(nullptr), 0);
    if (hook == nullptr) {
        _unavailableReason = "SetWindowsHookEx failed with error " + std::to_string(GetLastError());
        return false;
    }
    _hook = hook;
    activeSource = this;
    return true;
}

void GlobalKeySourceWindows::deliver(int virtualKey, bool isKeyUp) {
    if (!_handler) return;
    // Nothing may unwind into the system's hook chain.
    try {
        _handler(virtualKey, isKeyUp);
    } catch (...) {
        reportFailure(std::current_exception());
    }
}

}  // namespace talvora
