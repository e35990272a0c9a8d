/*
 * Checks the orderly shutdown: a quit request first clears the push channel, then after a short
 * wait closes the boxes and calls the exit callback once. The callback only records the code, so
 * the test process lives on and can look at what is left. Lock files in the temporary folder show
 * whether the boxes are really closed.
 */
#include "app/startup/clean_stop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>

#include <filesystem>

#include "core/locator.h"
#include "services/push/i_pusher_service.h"
#include "store/box/box_store.h"
#include "test_support.h"

namespace talvora {
namespace {

using namespace std::chrono_literals;

class CountingPusher final : public IPusherService {
public:
    QCoro::Task<void> start() override { co_return; }
    void initChannel(std::int64_t, const std::string&) override {}
    QCoro::Task<void> clear() override {
        // Finishes without suspending, so the count is already up when the call returns.
        ++clears;
        co_return;
    }
    Observable<bool>& livePaused() override { return _paused; }
    int clears = 0;

private:
    Observable<bool> _paused{false};
};

class CleanStopTest : public testing::Test {
protected:
    void SetUp() override {
        boxes.init(folder.path().toStdString());
        // An open box leaves a lock file in the folder, which lockFileLeft() looks for.
        boxes.openBox("assistant_settings");
        registry.registerSingleton<IPusherService>([this] { return pusher; });
    }

    bool lockFileLeft() const {
        for (const auto& entry : std::filesystem::directory_iterator(folder.path().toStdString())) {
            if (entry.path().extension() == ".tlock") return true;
        }
        return false;
    }

    static void askToQuit() {
        // What QCoreApplication::quit() sends inside a running loop.
        QEvent quit(QEvent::Quit);
        // sendEvent() delivers directly, so the stop has begun by the time this returns, without
        // the loop running.
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    }

    QTemporaryDir folder;
    box::BoxStore boxes;
    ServiceLocator registry{"nix"};
    std::shared_ptr<CountingPusher> pusher = std::make_shared<CountingPusher>();
    std::vector<int> exits;
};

TEST_F(CleanStopTest, AQuitRequestLeavesTheChannelClosesTheBoxesAndEndsOnce) {
    CleanStop stop(registry, boxes, 50ms, [this](int code) { exits.push_back(code); });
    stop.install();
    // Makes sure that a lock exists at the start; otherwise its absence at the end would prove
    // nothing.
    ASSERT_TRUE(lockFileLeft());

    askToQuit();
    EXPECT_EQ(pusher->clears, 1);
    EXPECT_TRUE(exits.empty()) << "the loop ended before the channel's goodbye could leave";
    ASSERT_TRUE(test::spinUntil([&] { return !exits.empty(); }));
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_FALSE(boxes.isBoxOpen("assistant_settings"));
    EXPECT_FALSE(lockFileLeft());

    // The tray's Close during the stop, or a second signal, changes nothing.
    askToQuit();
    stop.request();
    test::drainEvents();
    EXPECT_EQ(pusher->clears, 1);
    EXPECT_EQ(exits, std::vector<int>{0});
}

TEST_F(CleanStopTest, OtherEventsAndObjectsPassThrough) {
    CleanStop stop(registry, boxes, 0ms, [this](int code) { exits.push_back(code); });
    stop.install();
    QObject other;
    QEvent quit(QEvent::Quit);
    // A Quit event counts only when it is sent to the application object; the same event for
    // another object must not start the stop.
    QCoreApplication::sendEvent(&other, &quit);
    test::drainEvents();
    EXPECT_FALSE(stop.requested());
    EXPECT_TRUE(exits.empty());
}

TEST_F(CleanStopTest, WithoutAChannelTheBoxesStillClose) {
    ServiceLocator bare{"nix"};
    CleanStop stop(bare, boxes, 0ms, [this](int code) { exits.push_back(code); });
    stop.request();
    ASSERT_TRUE(test::spinUntil([&] { return !exits.empty(); }));
    EXPECT_FALSE(lockFileLeft());
}

}  // namespace
}  // namespace talvora
