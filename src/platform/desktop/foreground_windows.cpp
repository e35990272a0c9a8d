/*
 * Shows a native window active, or brings it to the front with the keyboard focus, given its
 * handle as an integer.
 */
#include "platform/desktop/foreground_windows.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace talvora {

void takeForeground(std::uintptr_t window) {
    HWND handle = reinterpret_cast<HWND>(window);
    const DWORD own = GetCurrentThreadId();
    const DWORD foreground = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
    // Remembers whether the join succeeded, so that only a real join is undone below; joining a
    // thread to itself would fail.
    const bool attached =
        foreground != 0 && foreground != own && AttachThreadInput(own, foreground, TRUE) != FALSE;
    if (IsIconic(handle) != FALSE) ShowWindow(handle, SW_RESTORE);
    SetForegroundWindow(handle);
    SetFocus(handle);
    if (attached) AttachThreadInput(own, foreground, FALSE);
}

void showActivated(std::uintptr_t window) { ShowWindow(reinterpret_cast<HWND>(window), SW_SHOW); }

}  // namespace talvora
