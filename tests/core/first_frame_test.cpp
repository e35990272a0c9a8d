#include "core/first_frame.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "test_support.h"

namespace talvora {
namespace {

TEST(FirstFrame, WorkWaitsForTheAwaitedFrameThenRunsInOrderOutsideTheReport) {
    std::vector<std::string> ran;
    FirstFrame::after([&] { ran.push_back("nothing awaited"); });
    EXPECT_EQ(ran, std::vector<std::string>{"nothing awaited"});

    ran.clear();
    FirstFrame::expect();
    FirstFrame::after([&] { ran.push_back("first"); });
    FirstFrame::after([] { throw std::runtime_error("a failing step"); });
    FirstFrame::after([&] { ran.push_back("second"); });
    test::drainEvents();
    EXPECT_TRUE(ran.empty()) << "ran before the frame";

    FirstFrame::shown();
    FirstFrame::after([&] { ran.push_back("reported meanwhile"); });
    EXPECT_TRUE(ran.empty()) << "ran inside the paint that reported the frame";
    test::drainEvents();
    // A failing step goes to the failure handler and the ones after it still run.
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "reported meanwhile"}));
    EXPECT_FALSE(FirstFrame::awaited());

    FirstFrame::shown();  // a second report changes nothing
    test::drainEvents();
    EXPECT_EQ(ran.size(), 3u);
}

// The keys and the tray wait for the frame; a window the desktop never paints must not keep
// them away for good.
TEST(FirstFrame, AFrameThatNeverComesCountsAsShownAfterTheLongestWait) {
    bool ran = false;
    FirstFrame::expect(std::chrono::milliseconds(20));
    FirstFrame::after([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(test::spinUntil([&] { return ran; }));
    EXPECT_FALSE(FirstFrame::awaited());
}

}  // namespace
}  // namespace talvora
