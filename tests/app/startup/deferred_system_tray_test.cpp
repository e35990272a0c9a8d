/*
 * Checks that DeferredSystemTray holds back the calls to the tray it wraps while a first frame is
 * awaited, and passes them on at once otherwise. FirstFrame is the switch, with expect() beginning
 * the wait and shown() ending it, and RecordingTray notes what gets through.
 */
#include "app/startup/deferred_system_tray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/recording_tray.h"
#include "core/first_frame.h"
#include "test_support.h"

namespace talvora {
namespace {

using test::RecordingTray;
using Calls = std::vector<std::string>;

TEST(DeferredSystemTray, SetsTheTrayUpAfterTheFirstFrameInTheLanguageChosenLast) {
    auto tray = std::make_shared<RecordingTray>();
    auto deferred = std::make_shared<DeferredSystemTray>(tray);
    FirstFrame::expect();
    test::await(deferred->init("en"));
    test::await(deferred->updateMenu("ru"));
    test::drainEvents();
    EXPECT_TRUE(tray->calls.empty());

    FirstFrame::shown();
    test::drainEvents();
    // The two held calls come out as one: init "en" and then updateMenu "ru" give a single "init
    // ru".
    EXPECT_EQ(tray->calls, Calls{"init ru"});
    test::await(deferred->updateMenu("pt"));
    EXPECT_EQ(tray->calls, (Calls{"init ru", "updateMenu pt"}));
}

TEST(DeferredSystemTray, PassesStraightOnWithoutAnAwaitedFrame) {
    auto tray = std::make_shared<RecordingTray>();
    DeferredSystemTray deferred(tray);
    test::await(deferred.init("pt"));
    test::await(deferred.updateMenu("en"));
    EXPECT_EQ(tray->calls, (Calls{"init pt", "updateMenu en"}));
}

}  // namespace
}  // namespace talvora
