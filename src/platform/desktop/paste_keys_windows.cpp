/*
 * Implements IPasteKeys with Win32 calls, carrying window handles as plain integers. A caller
 * notes activeWindow(), later checks exists(), then uses activate() before sendPaste(), which
 * types into whatever has the focus.
 */
#include "platform/desktop/paste_keys_windows.h"

#include <windows.h>

#include <iterator>

#include "platform/desktop/foreground_windows.h"

namespace talvora {
namespace {

HWND handleOf(ForeignWindow window) {
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(window));
}

INPUT key(WORD code, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

}  // namespace

std::optional<ForeignWindow> PasteKeysWindows::activeWindow() const {
    HWND window = GetForegroundWindow();
    if (window == nullptr) return std::nullopt;
    return static_cast<ForeignWindow>(reinterpret_cast<UINT_PTR>(window));
}

bool PasteKeysWindows::exists(ForeignWindow window) const {
    HWND handle = handleOf(window);
    // A hidden window counts as gone, even though its handle is still valid.
    return IsWindow(handle) != FALSE && IsWindowVisible(handle) != FALSE;
}

void PasteKeysWindows::activate(ForeignWindow window) {
    takeForeground(static_cast<std::uintptr_t>(window));
}

void PasteKeysWindows::sendPaste() {
    // Keys go up in reverse order of going down. One SendInput call keeps other input from
    // slipping in between the four events.
    INPUT chord[] = {key(VK_CONTROL, false), key('V', false), key('V', true),
                     key(VK_CONTROL, true)};
    SendInput(static_cast<UINT>(std::size(chord)), chord, sizeof(INPUT));
}

}  // namespace talvora
