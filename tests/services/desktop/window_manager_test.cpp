/*
 * Checks where the assistant window is placed, when it is shown, and how it reacts to gaining and
 * losing the focus. The first tests use a fake window that records its calls and keeps the ready
 * callback until the test runs it, which separates init() from the later placing and showing. The
 * last tests use the real Qt window, where showing and focus arrive through the event loop and
 * have to be waited for. In both, a window observer or listener receives the focus changes.
 */
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "desktop_fakes.h"
#include "platform/desktop/app_window.h"
#include "platform/desktop/fakes/fake_screen_info.h"
#include "services/desktop/focus_service/focus_service.h"
#include "services/desktop/window_manager/window_geometry.h"
#include "services/desktop/window_manager/window_manager_linux.h"
#include "services/desktop/window_manager/window_manager_macos.h"
#include "services/desktop/window_manager/window_observer.h"
#include "test_support.h"

namespace talvora {
namespace {

struct GeometryCase {
    QSize display;
    QRect expected;
};

class WindowGeometryTable : public testing::TestWithParam<GeometryCase> {};

// For 1920x1080 the width is 960 (half) and the height 756 (70 percent). The left edge of 672 is
// 70 percent of the free 960, and the top of 162 is half of the free 324.
TEST_P(WindowGeometryTable, HalfWidthSeventyPercentHeightRightOfCentre) {
    EXPECT_EQ(windowGeometryFor(GetParam().display), GetParam().expected);
}

// 1366x768 shows the rounding: 70 percent of 768 is 537.6 and becomes 538, while the left edge of
// 478.1 becomes 478.
INSTANTIATE_TEST_SUITE_P(Displays, WindowGeometryTable,
                         testing::Values(GeometryCase{{1920, 1080}, {672, 162, 960, 756}},
                                         GeometryCase{{2560, 1440}, {896, 216, 1280, 1008}},
                                         GeometryCase{{1366, 768}, {478, 115, 683, 538}},
                                         GeometryCase{{800, 600}, {280, 90, 400, 420}}),
                         [](const testing::TestParamInfo<GeometryCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // size is joined with an x, as in 1920x1080.
                             return std::to_string(info.param.display.width()) + "x" +
                                    std::to_string(info.param.display.height());
                         });

class WindowManagerTest : public testing::Test {
protected:
    std::shared_ptr<FakeAppWindow> window = std::make_shared<FakeAppWindow>();
    std::shared_ptr<FocusService> focus = std::make_shared<FocusService>();
    std::shared_ptr<FakeScreenInfo> screen = std::make_shared<FakeScreenInfo>(QSize(1920, 1080));
};

TEST_F(WindowManagerTest, InitPlacesAndShowsTheWindowOnceReadyAndOnlyOnce) {
    WindowManagerLinux manager(window, screen, test::lookupOf<IFocusService>(focus));
    test::await(manager.init());

    EXPECT_TRUE(manager.initialized());
    // The listener is attached before the window is ready; placing waits for the window.
    EXPECT_EQ(window->calls(),
              (std::vector<std::string>{"ensureInitialized", "waitUntilReadyToShow", "addListener"}));
    // The options were handed over along with the ready callback, so they can be read before the
    // window is ready.
    const WindowOptions& options = window->options();
    EXPECT_TRUE(options.alwaysOnTop);
    EXPECT_TRUE(options.skipTaskbar);
    EXPECT_TRUE(options.titleBarHidden);
    // Compares the whole value including alpha: 0 means fully transparent.
    EXPECT_EQ(options.backgroundColor.rgba(), 0u);

    window->clearCalls();
    // Plays the moment the window becomes ready. Bounds and frame come before "show", so that the
    // window does not appear in the wrong place first.
    window->runReady();
    EXPECT_EQ(window->calls(), (std::vector<std::string>{"setBounds", "setFrameless", "show", "focus"}));
    EXPECT_EQ(window->bounds(), QRect(672, 162, 960, 756));

    window->clearCalls();
    // A second init() must not reach the window at all; a second listener would react twice to
    // each focus change.
    test::await(manager.init());
    EXPECT_TRUE(window->calls().empty());
    EXPECT_EQ(window->listeners().size(), 1u);
}

TEST_F(WindowManagerTest, MacosAttachesTheObserverAfterShowingAndSetsUpAtEveryInit) {
    WindowManagerMacos manager(window, screen, test::lookupOf<IFocusService>(focus));
    test::await(manager.init());
    // Unlike on Linux, no listener exists until the window has been shown and focused, so the
    // observer misses the focus changes of the showing itself.
    EXPECT_TRUE(window->listeners().empty());
    window->clearCalls();
    window->runReady();
    EXPECT_EQ(window->calls(),
              (std::vector<std::string>{"setBounds", "setFrameless", "show", "focus", "addListener"}));

    // A new ready callback is waiting again, where the Linux manager would have ignored the
    // repeat.
    test::await(manager.init());
    EXPECT_TRUE(window->hasPendingReady());
}

TEST_F(WindowManagerTest, AStartIntoTheTrayPlacesTheWindowWithoutShowingIt) {
    WindowManagerLinux manager(window, screen, test::lookupOf<IFocusService>(focus));
    test::await(manager.init());
    // Set after init() but before the window is ready: the choice is read when the ready callback
    // runs, so it still takes effect.
    manager.setShowWhenReady(false);
    window->clearCalls();
    window->runReady();
    EXPECT_EQ(window->calls(), (std::vector<std::string>{"setBounds", "setFrameless"}));
    EXPECT_FALSE(window->isVisible());
}

TEST_F(WindowManagerTest, ObserverMinimizesOnBlurAndFocusesMainNodeOnFocus) {
    auto observer = std::make_shared<WindowObserver>(window, test::lookupOf<IFocusService>(focus));
    window->addListener(observer);

    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    auto* other = new QLineEdit(&root);
    auto* search = new QLineEdit(&root);
    layout->addWidget(other);
    layout->addWidget(search);
    root.show();
    other->setFocus();

    // No control carries mainNode yet: focusing changes nothing.
    window->focusFromOutside();
    // focusWidget() names the child that holds the focus within this window, whether or not the
    // window itself is active.
    EXPECT_EQ(root.focusWidget(), other);

    // The observer looks the node up at each focus change, so a control attached after the
    // observer was built is still found.
    focus->mainNode().attach(search);
    window->focusFromOutside();
    EXPECT_EQ(root.focusWidget(), search);

    // Shown first, so that the hidden state below can only come from the blur.
    window->show();
    window->blurFromOutside();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->count("minimize"), 1);
}

// The Qt window itself, offscreen: the hand-over of a root view built after init.
TEST(AppWindowTest, RootViewAttachedAfterInitGetsOptionsPlacementAndFocus) {
    auto appWindow = std::make_shared<AppWindow>();
    auto focus = std::make_shared<FocusService>();
    WindowManagerLinux manager(appWindow, std::make_shared<FakeScreenInfo>(QSize(1920, 1080)),
                               test::lookupOf<IFocusService>(focus));
    test::await(manager.init());

    QWidget root;
    auto* search = new QLineEdit(&root);
    // A layout built with a parent installs itself there and belongs to it, which is why no
    // pointer is kept.
    new QVBoxLayout(&root);
    root.layout()->addWidget(search);
    focus->mainNode().attach(search);
    // init() ran without a root view; from here on the stored options and placement have to be
    // applied to this widget.
    manager.attachWindow(&root);

    // The window is hidden as a matter of routine, which must not end the application as the
    // closing of a last window would.
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    const Qt::WindowFlags flags = root.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(root.windowType(), Qt::Tool);
    EXPECT_TRUE(root.testAttribute(Qt::WA_TranslucentBackground));

    // Showing happens through the event loop, so the test spins instead of checking at once.
    ASSERT_TRUE(test::spinUntil([&] { return root.isVisible(); }));
    EXPECT_EQ(root.geometry(), QRect(672, 162, 960, 756));
    // Gaining the focus puts the operator into the search field.
    ASSERT_TRUE(test::spinUntil([&] { return QApplication::focusWidget() == search; }));

    appWindow->minimize();
    EXPECT_FALSE(appWindow->isVisible());
    // Bringing the window back has to make the attached root visible as well, not just change the
    // wrapper's own state.
    appWindow->show();
    EXPECT_TRUE(appWindow->isVisible());
    EXPECT_TRUE(root.isVisible());
}

// The toolkit reports the application inactive a while after the window hid itself; by then
// the operator may have called the window up again, which must stay up.
TEST(AppWindowTest, ALateDeactivationAfterHidingItselfDoesNotSendTheNextShowingAway) {
    // Counts blurs without reacting to them, so the window's own behaviour is seen without an
    // observer that would minimize it.
    struct CountingListener final : IWindowListener {
        int blurs = 0;
        void onWindowBlur() override { ++blurs; }
        void onWindowFocus() override {}
    };
    auto listener = std::make_shared<CountingListener>();
    AppWindow appWindow;
    QWidget root;
    appWindow.attach(&root);
    appWindow.addListener(listener);
    root.show();
    root.activateWindow();
    // The window must really be active first, or the later report of inactivity would not follow a
    // true loss of focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));

    appWindow.minimize();
    appWindow.show();
    // Sent by hand to stand for the late report. It reaches the connected slots but does not
    // change the application's actual state.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);

    // Zero covers both moments: neither the window's own hiding nor the late report may count as a
    // blur.
    EXPECT_EQ(listener->blurs, 0);
    EXPECT_TRUE(appWindow.isVisible());
}

TEST(AppWindowTest, MinimizeOfAWindowNotShownLeavesItHidden) {
    AppWindow appWindow;
    QWidget root;
    appWindow.attach(&root);
    // The root was never shown. Minimizing it directly could bring up a minimized window, so both
    // states are checked below.
    appWindow.minimize();
    appWindow.blur();
    EXPECT_FALSE(root.isVisible());
    EXPECT_FALSE(root.isMinimized());
}

}  // namespace
}  // namespace talvora
