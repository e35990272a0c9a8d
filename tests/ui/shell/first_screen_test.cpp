/*
 * Checks what the main window shows before anything has been loaded, how its margin is painted
 * with and without a compositor, and what is logged when the frame has no state holders. The
 * compositor is a plain callback in these tests, so both cases run on any desktop. CompositorWatch
 * is tested alone: it asks its callback at an interval and signals when the answer differs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QImage>
#include <QSignalSpy>

#include <chrono>

#include "core/logger.h"
#include "platform/desktop/compositor_watch.h"
#include "test_support.h"
#include "ui/screens/auth/auth_screen_widget.h"
#include "ui/shell/app.h"
#include "ui/shell/talvora_assistant.h"
#include "app/wiring/wired_services.h"

namespace talvora {
namespace {

class FirstScreenTest : public ::testing::Test, protected test::WiredServices {};

TEST_F(FirstScreenTest, TheWindowOpensOnTheSignInScreenWaitingForTheStoredSession) {
    _session->stored = test::FakeSession::token();
    TalvoraAssistant window(_registry);
    // Before the first frame is painted.
    auto* first = qobject_cast<AuthScreenWidget*>(window.app().navigator().currentScreen());
    ASSERT_NE(first, nullptr);
    window.resize(960, 756);
    window.show();
    // The test runs no event loop of its own before this, so the screen is still waiting although
    // a token is stored.
    EXPECT_TRUE(first->isWaiting());
    EXPECT_EQ(first->body(), nullptr);
}

// A pixel of the margin, outside every panel.
QColor marginPixel(QWidget& window) {
    // One pixel in from the left edge, halfway down.
    return window.grab().toImage().pixelColor(1, window.height() / 2);
}

TEST_F(FirstScreenTest, WithoutACompositorTheMarginIsASolidThemeColour) {
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "composited" : "no compositor");
        TalvoraAssistant window(_registry, [composited] { return composited; });
        window.resize(960, 756);
        window.show();
        const QColor pixel = marginPixel(window);
        if (composited) {
            // Fully transparent: the desktop behind shows through the margin.
            EXPECT_EQ(pixel.alpha(), 0);
        } else {
            EXPECT_EQ(pixel, window.palette().color(QPalette::Window));
            EXPECT_EQ(pixel.alpha(), 255);
        }
    }
}

TEST(CompositorWatch, FollowsAManagerThatStartsAndStops) {
    bool running = false;
    CompositorWatch watch([&] { return running; }, std::chrono::milliseconds(5));
    EXPECT_FALSE(watch.isComposited());
    QSignalSpy changes(&watch, &CompositorWatch::changed);
    running = true;
    ASSERT_TRUE(changes.wait(2000));
    EXPECT_TRUE(watch.isComposited());
    running = false;
    ASSERT_TRUE(changes.wait(2000));
    EXPECT_FALSE(watch.isComposited());
    // The callback is asked every 5 ms, yet only the two real changes are signalled.
    EXPECT_EQ(changes.count(), 2);
}

TEST(FirstScreenWithoutHolders, SaysInOneLineWhatIsMissing) {
    std::vector<std::string> lines;
    setLogSink([&](const std::string& line) { lines.push_back(line); });
    {
        App app;
        EXPECT_EQ(qobject_cast<AuthScreenWidget*>(app.navigator().currentScreen()), nullptr);
    }
    // The sink holds a reference to lines, so it is taken out before lines goes out of scope.
    setLogSink({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("sign-in screen"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("state holders"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace talvora
