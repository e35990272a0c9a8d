/*
 * Checks that go builds a new screen through the host's factory and deletes the one before it, and
 * that it throws when no host is attached.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>

#include "services/navigation/navigation_service.h"
#include "test_support.h"
#include "ui/shell/screen_host.h"

namespace talvora {
namespace {

TEST(NavigationService, GoReplacesTheScreenAndDisposesOfTheOldOne) {
    // A QPointer turns null when its widget is deleted, which makes the deletion visible.
    std::vector<QPointer<QWidget>> built;
    ScreenHost host([&](Screen screen) -> QWidget* {
        auto* widget = new QLabel(screen == Screen::Settings ? "settings" : "other");
        built.emplace_back(widget);
        return widget;
    });
    navigatorKey().attach(&host);
    NavigationService navigation;
    navigation.go(Screen::QuickResponses);
    navigation.go(Screen::Settings);
    navigation.go(Screen::Settings);  // the same screen again is built anew
    test::drainEvents();
    // deleteLater takes effect when its DeferredDelete event is delivered, so those events are
    // sent here before the checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_EQ(built.size(), 3u);
    EXPECT_TRUE(built[0].isNull());
    EXPECT_TRUE(built[1].isNull());
    ASSERT_FALSE(built[2].isNull());
    EXPECT_EQ(host.currentScreen(), built[2].data());
    EXPECT_EQ(host.findChildren<QLabel*>().size(), 1);
    // The navigator key is shared between tests, and the next one needs it without a host.
    navigatorKey().detach(&host);
}

TEST(NavigationService, GoWithoutANavigatorIsAProgrammingError) {
    EXPECT_THROW(NavigationService().go(Screen::SignIn), std::logic_error);
}

}  // namespace
}  // namespace talvora
