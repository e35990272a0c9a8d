#include "platform/desktop/global_key_source_windows.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <QMetaObject>

#include <atomic>
#include <exception>
#include <future>
#include <string>

#include "core/failure_handler.h"

namespace talvora {
namespace {

// The hook procedure has no user pointer; one source is active per process.
std::atomic<GlobalKeySourceWindows*> activeSource = nullptr;

LRESULT CALLBACK lowLevelKeyboardProc(int code, WPARAM message, LPARAM data) {
    GlobalKeySourceWindows* source = activeSource.load();
    if (source != nullptr && data != 0) {
        const auto* info = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
        if (const auto key = hookKeyOf(code, message, info->vkCode, info->flags)) source->post(*key);
    }
    return CallNextHookEx(nullptr, code, message, data);
}

}  // namespace

std::optional<HookKey> hookKeyOf(int code, std::uintptr_t message, unsigned virtualKey,
                                 unsigned flags) {
    if (code != HC_ACTION || virtualKey == 0) return std::nullopt;
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        break;
    default:
        return std::nullopt;
    }
    const bool isKeyUp = message == WM_KEYUP || message == WM_SYSKEYUP || (flags & LLKHF_UP) != 0;
    return HookKey{static_cast<int>(virtualKey), isKeyUp};
}

GlobalKeySourceWindows::~GlobalKeySourceWindows() {
    if (_thread.joinable()) {
        PostThreadMessageW(_threadId, WM_QUIT, 0, 0);
        _thread.join();
    }
    GlobalKeySourceWindows* self = this;
    activeSource.compare_exchange_strong(self, nullptr);
}

bool GlobalKeySourceWindows::start(Handler handler) {
    if (_thread.joinable()) return true;
    GlobalKeySourceWindows* none = nullptr;
    if (!activeSource.compare_exchange_strong(none, this)) {
        _unavailableReason = "another keyboard hook of this process is active";
        return false;
    }
    _handler = std::move(handler);
    // Empty when the hook is in place. The thread owns the promise: setting it may still touch
    // the promise after this thread has seen the value.
    std::promise<std::string> started;
    auto outcome = started.get_future();
    _thread = std::thread([this, started = std::move(started)]() mutable {
        _threadId = GetCurrentThreadId();
        // A message queue exists before the start is reported, so a quit posted at once lands.
        MSG message;
        PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        HHOOK hook =
            SetWindowsHookExW(WH_KEYBOARD_LL, lowLevelKeyboardProc, GetModuleHandleW(nullptr), 0);
        if (hook == nullptr) {
            started.set_value("SetWindowsHookEx failed with error " +
                              std::to_string(GetLastError()));
            return;
        }
        started.set_value({});
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        UnhookWindowsHookEx(hook);
    });
    _unavailableReason = outcome.get();
    if (!_unavailableReason.empty()) {
        _thread.join();
        activeSource = nullptr;
        return false;
    }
    return true;
}

void GlobalKeySourceWindows::post(HookKey key) {
    QMetaObject::invokeMethod(&_receiver, [this, key] { _deliver(key); }, Qt::QueuedConnection);
}

void GlobalKeySourceWindows::_deliver(HookKey key) {
    if (!_handler) return;
    // A failure of the handler must not end the program's event loop either.
    try {
        _handler(key.virtualKey, key.isKeyUp);
    } catch (...) {
        reportFailure(std::current_exception());
    }
}

}  // namespace talvora
