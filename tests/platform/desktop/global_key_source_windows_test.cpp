// The low-level keyboard hook under Windows: what the hook procedure makes of the messages it
// is given, and its thread, which keeps taking keys while the main thread is busy.

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/desktop/global_key_source_windows.h"
#include "test_support.h"

namespace talvora {
namespace {

TEST(GlobalKeySourceWindowsTest, ReadsTheHookMessages) {
    struct Case {
        const char* what;
        int code;
        std::uintptr_t message;
        unsigned virtualKey;
        unsigned flags;
        std::optional<HookKey> expected;
    };
    const Case cases[] = {
        {"key down", HC_ACTION, WM_KEYDOWN, VK_SPACE, 0, HookKey{VK_SPACE, false}},
        {"key up", HC_ACTION, WM_KEYUP, VK_LSHIFT, LLKHF_UP, HookKey{VK_LSHIFT, true}},
        {"system key down (Alt held)", HC_ACTION, WM_SYSKEYDOWN, VK_SPACE, 0, HookKey{VK_SPACE, false}},
        {"system key up", HC_ACTION, WM_SYSKEYUP, VK_SPACE, 0, HookKey{VK_SPACE, true}},
        {"released flag on a down message", HC_ACTION, WM_KEYDOWN, VK_ESCAPE, LLKHF_UP,
         HookKey{VK_ESCAPE, true}},
        {"injected keys count", HC_ACTION, WM_KEYDOWN, VK_LSHIFT, LLKHF_INJECTED,
         HookKey{VK_LSHIFT, false}},
        {"no key", HC_ACTION, WM_KEYDOWN, 0, 0, std::nullopt},
        {"not an action", -1, WM_KEYDOWN, VK_SPACE, 0, std::nullopt},
        {"another message", HC_ACTION, WM_MOUSEMOVE, VK_SPACE, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hookKeyOf(c.code, c.message, c.virtualKey, c.flags), c.expected) << c.what;
    }
}

INPUT key(WORD code, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

TEST(GlobalKeySourceWindowsTest, TakesChordsWhileTheMainThreadIsBusy) {
    std::vector<HookKey> seen;
    GlobalKeySourceWindows source;
    ASSERT_TRUE(source.start([&](int virtualKey, bool isKeyUp) {
        if (virtualKey == VK_LSHIFT || virtualKey == VK_SHIFT || virtualKey == VK_SPACE) {
            seen.push_back({virtualKey == VK_SHIFT ? VK_LSHIFT : virtualKey, isKeyUp});
        }
    })) << source.unavailableReason();
    EXPECT_FALSE(GlobalKeySourceWindows().start([](int, bool) {}));  // one hook per process

    // Three chords typed while this thread is stuck, as if writing to a slow disk.
    std::thread typist([] {
        for (int chord = 0; chord < 3; ++chord) {
            INPUT keys[] = {key(VK_LSHIFT, false), key(VK_LSHIFT, true), key(VK_SPACE, false),
                            key(VK_SPACE, true)};
            SendInput(4, keys, sizeof(INPUT));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    });
    std::this_thread::sleep_for(std::chrono::seconds(2));
    typist.join();
    EXPECT_TRUE(seen.empty());  // delivered on this thread's loop, not on the hook's

    ASSERT_TRUE(test::spinUntil([&] { return seen.size() >= 12; }, 10000)) << seen.size();
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const HookKey expected[] = {{VK_LSHIFT, false}, {VK_LSHIFT, true}, {VK_SPACE, false},
                                    {VK_SPACE, true}};
        EXPECT_EQ(seen[i], expected[i % 4]) << "event " << i;
    }
}

}  // namespace
}  // namespace talvora
