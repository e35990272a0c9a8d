/*
 * Checks key watching and window focus against an Xvfb display, with xdotool typing the keys and a
 * second X client acting as another program. Keys travel through the X server to
 * GlobalKeySourceX11, and from there to a plain callback or to KeyEventManagerLinux, which drives
 * a fake window. The focus tests use a real Qt window under WindowManagerLinux. Everything arrives
 * asynchronously, so results are waited for with spinUntil, and tests whose tools are not
 * installed are skipped.
 */
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "services/desktop/desktop_fakes.h"
#include "platform/desktop/app_window.h"
#include "platform/desktop/global_key_source_x11.h"
#include "platform/desktop/screen_info.h"
#include "services/desktop/focus_service/focus_service.h"
#include "services/desktop/key_event_manager/key_event_manager_linux.h"
#include "services/desktop/window_manager/window_manager_linux.h"
#include "test_support.h"
#include "x11_test_display.h"

// After Qt: the X11 headers define macros that clash with Qt's names.
#include <X11/Xlib.h>

namespace talvora {
namespace {

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave only the helper and the test would go on.
#define REQUIRE_XVFB()                                                         \
    if (test::x11Display.empty()) GTEST_SKIP() << "Xvfb is not installed";

// False if the tool is missing as well as if it fails. The call blocks until xdotool has ended, so
// the key events are handled only when the test waits afterwards.
bool xdotool(const QStringList& arguments) {
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) return false;
    return QProcess::execute("xdotool", arguments) == 0;
}

using KeyEvents = std::vector<std::pair<int, bool>>;

// xdotool sometimes releases a modifier twice, or holds Shift around a key; a release of a key
// that is not down tells the recogniser nothing new, so such strays are left out.
KeyEvents withoutStrayReleases(const KeyEvents& events) {
    KeyEvents kept;
    std::vector<int> held;
    for (const auto& [key, up] : events) {
        const auto at = std::find(held.begin(), held.end(), key);
        // Drops the second release in "down, up, up". It also has to come before the erase below,
        // which needs a valid position.
        if (up && at == held.end()) continue;
        if (up) held.erase(at);
        // A repeated press is kept in the result but noted as held only once, so a single release
        // clears it.
        if (!up && at == held.end()) held.push_back(key);
        kept.emplace_back(key, up);
    }
    return kept;
}

TEST(GlobalKeySourceX11Test, ReportsEveryKeyOfTheDesktopAsVirtualKeyCodes) {
    REQUIRE_XVFB();
    // Declared before source, so it outlives the callback that writes into it.
    KeyEvents seen;
    GlobalKeySourceX11 source;
    ASSERT_TRUE(source.start([&](int key, bool up) { seen.emplace_back(key, up); }))
        << source.unavailableReason();

    if (!xdotool({"keydown", "Shift_L", "keydown", "space", "keyup", "space", "keyup", "Shift_L",
                  "key", "Escape", "key", "a"})) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    // Windows virtual key codes: 160 is left Shift, 32 Space, 27 Escape and 65 the letter A, each
    // with true for a release.
    const KeyEvents expected = {{160, false}, {32, false}, {32, true}, {160, true},
                                {27, false},  {27, true},  {65, false}, {65, true}};
    EXPECT_TRUE(test::spinUntil([&] { return withoutStrayReleases(seen).size() >= expected.size(); }));
    // The wait ends as soon as enough events are there; handling the rest first lets a surplus
    // event fail the comparison.
    test::drainEvents();
    EXPECT_EQ(withoutStrayReleases(seen), expected);

    seen.clear();
    xdotool({"key", "Shift_R"});
    EXPECT_TRUE(test::spinUntil([&] { return seen.size() >= 2; }));
    test::drainEvents();
    // Right Shift must come as 161, not as the 160 of the left one. Only presence is checked,
    // because xdotool may add stray releases.
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::pair(161, false)), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), std::pair(161, true)), seen.end());
}

TEST(GlobalKeySourceX11Test, NoDisplayMeansNoGlobalKeys) {
    GlobalKeySourceX11 missing(":99999");
    EXPECT_FALSE(missing.start([](int, bool) {}));
    EXPECT_NE(missing.unavailableReason().find("cannot connect"), std::string::npos);

    // A Wayland session that gives this program no X11 display.
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    // The variables belong to the whole process, and later tests need the display. The checks up
    // to the restore are EXPECT, so a failure does not leave the changed values behind.
    qunsetenv("DISPLAY");
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    GlobalKeySourceX11 wayland0;
    EXPECT_FALSE(wayland0.start([](int, bool) {}));
    EXPECT_NE(wayland0.unavailableReason().find("Wayland"), std::string::npos);
    const auto restore = [](const char* name, const QByteArray& value) {
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing; each is put back as it was.
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    };
    restore("DISPLAY", display);
    restore("WAYLAND_DISPLAY", wayland);
}

TEST(KeyEventManagerLinuxTest, ChordTypedAnywhereShowsTheWindowAndEscapeHidesIt) {
    REQUIRE_XVFB();
    auto windows = std::make_shared<test::FakeWindowManager>();
    KeyEventManagerLinux keys([] { return std::make_unique<GlobalKeySourceX11>(); },
                              test::lookupOf<IWindowManager>(windows));
    test::await(keys.init());

    if (!xdotool({"keydown", "Shift_L", "keydown", "space", "keyup", "space", "keyup", "Shift_L"})) {
        GTEST_SKIP() << "xdotool is not installed";
    }
    EXPECT_TRUE(test::spinUntil([&] { return windows->fakeWindow->count("show") == 1; }));
    // The second chord uses right Shift. Together with Escape it must lead to exactly one minimize
    // and no further show.
    xdotool({"keydown", "Shift_R", "keydown", "space", "keyup", "space", "keyup", "Shift_R", "key",
             "Escape"});
    EXPECT_TRUE(test::spinUntil([&] { return windows->fakeWindow->count("minimize") == 1; }));
    EXPECT_EQ(windows->fakeWindow->count("show"), 1);
}

// A window of another program, on the tests' own connection.
class ForeignWindow {
public:
    ForeignWindow() : _display(XOpenDisplay(test::x11Display.c_str())) {
        _window = XCreateSimpleWindow(_display, DefaultRootWindow(_display), 0, 0, 200, 200, 0, 0, 0);
        XMapWindow(_display, _window);
        // Xlib buffers requests; XSync sends them and waits until the server has processed them.
        XSync(_display, False);
    }
    ~ForeignWindow() {
        XDestroyWindow(_display, _window);
        XCloseDisplay(_display);
    }
    // Takes the keyboard focus, as a click into the chat application would.
    void takeFocus() {
        XWindowAttributes attributes;
        // XSetInputFocus on a window that is not yet viewable is an X error, and Xlib's default
        // handler ends the program on one. So mapping is polled up to 100 times, 10 ms apart. The
        // condition that is never true makes spinUntil a plain wait that keeps Qt's events
        // running.
        for (int i = 0; i < 100; ++i) {
            XGetWindowAttributes(_display, _window, &attributes);
            if (attributes.map_state == IsViewable) break;
            test::spinUntil([] { return false; }, 10);
        }
        XSetInputFocus(_display, _window, RevertToParent, CurrentTime);
        XSync(_display, False);
    }

private:
    // A connection apart from Qt's, so the X server treats this window as another client's.
    Display* _display;
    Window _window;
};

class WindowFocusX11Test : public testing::Test {
protected:
    void SetUp() override {
        if (test::x11Display.empty()) GTEST_SKIP() << "Xvfb is not installed";
        appWindow = std::make_shared<AppWindow>();
        manager = std::make_unique<WindowManagerLinux>(appWindow, std::make_shared<ScreenInfo>(),
                                                       test::lookupOf<IFocusService>(focus));
        test::await(manager->init());
        root = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(root.get());
        // Placed before search, so focus on search cannot come from being the first field.
        other = new QLineEdit(root.get());
        search = new QLineEdit(root.get());
        layout->addWidget(other);
        layout->addWidget(search);
        // Attached before the window is, so the focus service already knows its field when the
        // window appears.
        focus->mainNode().attach(search);
        manager->attachWindow(root.get());
        // Activation is granted by the X server some time after the window is shown; a focus test
        // started earlier would have no focus to lose.
        ASSERT_TRUE(test::spinUntil([&] { return root->isActiveWindow(); }));
    }

    std::shared_ptr<FocusService> focus = std::make_shared<FocusService>();
    std::shared_ptr<AppWindow> appWindow;
    std::unique_ptr<WindowManagerLinux> manager;
    std::unique_ptr<QWidget> root;
    // Both fields are children of root and are deleted with it.
    QLineEdit* other = nullptr;
    QLineEdit* search = nullptr;
};

// SetUp gives search no focus of its own; it gets it through the focus node when the window is
// attached.
TEST_F(WindowFocusX11Test, PlacedOnThePrimaryDisplayWithTheSearchFieldFocused) {
    EXPECT_EQ(root->geometry(), QRect(672, 162, 960, 756));
    EXPECT_EQ(QApplication::focusWidget(), search);
}

TEST_F(WindowFocusX11Test, AnotherProgramTakingTheFocusSendsTheWindowAway) {
    ForeignWindow chat;
    chat.takeFocus();
    EXPECT_TRUE(test::spinUntil([&] { return !root->isVisible(); }));

    // Back through the global keys or the tray: shown, focused, typing goes to the search.
    other->setFocus();
    // The other field was focused just before, so search having the focus afterwards is the work
    // of showing the window again.
    appWindow->show();
    // The window must be active first: without an active window of this program there is no focus
    // widget to compare.
    EXPECT_TRUE(test::spinUntil([&] { return root->isActiveWindow(); }));
    EXPECT_TRUE(test::spinUntil([&] { return QApplication::focusWidget() == search; }));
}

TEST_F(WindowFocusX11Test, ADialogOfOurOwnDoesNotSendTheWindowAway) {
    // A top-level window without a parent. It takes the activation from root just as a foreign
    // window would; only its owner differs.
    QWidget dialog;
    dialog.resize(200, 100);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(test::spinUntil([&] { return dialog.isActiveWindow(); }));
    // Nothing is meant to happen here, so there is no condition to wait for: the full time has to
    // pass before the window counts as still visible.
    test::spinUntil([] { return false; }, 600);  // the window system's focus-out grace period
    EXPECT_TRUE(root->isVisible());
}

}  // namespace
}  // namespace talvora
