/*
 * Drives the tray service with a fake icon and a fake window, so no desktop is needed. The factory
 * given to the service keeps a plain pointer to the icon it makes, through which the tests read
 * the menu and click. They cover the menu texts by language, what the entries do to the window, a
 * system without a tray and a repeated init.
 */
#include <QAction>
#include <QFile>
#include <QImage>
#include <QMenu>

#include <gtest/gtest.h>

#include "core/failure.h"
#include "desktop_fakes.h"
#include "platform/desktop/fakes/fake_tray_icon.h"
#include "services/desktop/system_tray/system_tray_service.h"
#include "test_support.h"

namespace talvora {
namespace {

class SystemTrayTest : public testing::Test {
protected:
    // The service owns the icon, and the fixture only points at it. So tray is null until the
    // service calls the factory, and must not be used after the service is gone.
    SystemTrayService::TrayFactory factory(bool available = true) {
        return [this, available] {
            auto made = std::make_unique<FakeTrayIcon>(available);
            tray = made.get();
            return made;
        };
    }

    QStringList entries() const {
        QStringList texts;
        for (const QAction* action : tray->contextMenu()->actions()) {
            // Only enabled entries count, so a disabled one would not show up in the compared
            // lists.
            if (action->isEnabled()) texts << action->text();
        }
        return texts;
    }

    std::shared_ptr<test::FakeWindowManager> windows = std::make_shared<test::FakeWindowManager>();
    FakeTrayIcon* tray = nullptr;
};

TEST_F(SystemTrayTest, MenuFollowsTheInterfaceLanguage) {
    SystemTrayService service(factory(), test::lookupOf<IWindowManager>(windows));
    test::await(service.init("en"));
    EXPECT_TRUE(tray->shown());
    EXPECT_FALSE(tray->icon().isNull());
    EXPECT_EQ(entries(), (QStringList{"Open App", "Close App"}));

    // German has no texts of its own here and falls back to English. The last row switches back to
    // a language used before.
    const std::vector<std::pair<std::string, QStringList>> languages = {
        {"ru", {"Открыть приложение", "Закрыть приложение"}},
        {"pt", {"Abrir aplicativo", "Fechar aplicativo"}},
        {"de", {"Open App", "Close App"}},
        {"en", {"Open App", "Close App"}},
    };
    for (const auto& [language, texts] : languages) {
        test::await(service.updateMenu(language));
        EXPECT_EQ(entries(), texts) << language;
    }
}

TEST_F(SystemTrayTest, EntriesShowAndEndTheAssistantAndAClickOpensTheMenu) {
    SystemTrayService service(factory(), test::lookupOf<IWindowManager>(windows));
    test::await(service.init("ru"));
    tray->click();
    EXPECT_EQ(tray->popUps(), 1);

    const auto actions = tray->contextMenu()->actions();
    // The entries are taken by position: the first shows the window and the second destroys it,
    // which gives the recorded calls show, destroy.
    actions[0]->trigger();
    EXPECT_TRUE(windows->fakeWindow->isVisible());
    actions[1]->trigger();
    EXPECT_EQ(windows->fakeWindow->calls(), (std::vector<std::string>{"show", "destroy"}));
}

TEST_F(SystemTrayTest, WithoutATraySaysSoOnceAndKeepsWorking) {
    test::LogCapture log;
    SystemTrayService service(factory(false), test::lookupOf<IWindowManager>(windows));
    test::await(service.init("en"));
    test::await(service.updateMenu("pt"));
    // Both init and updateMenu ran without a tray, yet the notice may appear only once. The menu
    // is still kept up to date, as the Portuguese entries show.
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("System tray is not available"));
    EXPECT_FALSE(tray->shown());
    EXPECT_EQ(entries(), (QStringList{"Abrir aplicativo", "Fechar aplicativo"}));
}

TEST_F(SystemTrayTest, SecondInitFails) {
    SystemTrayService service(factory(), test::lookupOf<IWindowManager>(windows));
    test::await(service.init("en"));
    EXPECT_THROW(test::await(service.init("en")), PlainFailure);
}

TEST(TrayIconResourceTest, IconIsCompiledInAndReadable) {
    QFile file(SystemTrayService::iconPath());
    ASSERT_TRUE(file.exists());
    QImage image(SystemTrayService::iconPath());
    EXPECT_FALSE(image.isNull());
}

}  // namespace
}  // namespace talvora
