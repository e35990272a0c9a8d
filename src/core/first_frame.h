#pragma once

#include <chrono>
#include <functional>

namespace talvora {

// Work that the window's first frame does not need waits until it is on the screen. The
// program's start announces the frame (`expect`); the window reports it painted, or the start
// reports that no frame comes (a window that starts hidden, a failed start), with `shown`. Work
// queued meanwhile then runs in a later turn of the loop, in order; without an awaited frame it
// runs at once. A frame not painted within `atMost` of the first work queued counts as shown:
// the global keys and the tray wait for it, and must not wait for a window the desktop never
// paints. Loop thread only.
class FirstFrame {
public:
    static constexpr std::chrono::milliseconds kLongestWait{5000};

    static void expect(std::chrono::milliseconds atMost = kLongestWait);
    static void shown();
    static void after(std::function<void()> work);
    static bool awaited();
};

}  // namespace talvora
