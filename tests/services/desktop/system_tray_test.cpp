/*
 * Checks the tray service's menu, its texts and its behaviour on a desktop without a tray. The
 * service gets a fake tray icon from a factory, takes the menu texts from the navigator attached
 * to the shared navigator key, and passes menu choices on to the fake window. Tests call init()
 * first, then change the language or trigger entries and read the result back from the icon's
 * menu.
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
#include "services/navigation/navigation_service.h"
#include "test_support.h"

namespace talvora {
namespace {

// A root navigator whose texts name the language they were asked for.
class TextsNavigator final : public INavigator {
public:
    void replace(Screen) override {}
    ErrorLogsCubit* errorLogs() override { return nullptr; }
    std::optional<ShellTexts> shellTexts(const std::string& languageCode) const override {
        const QString language = QString::fromStdString(languageCode);
        // Putting the language code into the text makes it visible which language was asked for,
        // as in "open ru".
        return ShellTexts{.openApp = "open " + language, .closeApp = "close " + language};
    }
};

class SystemTrayTest : public testing::Test {
protected:
    SystemTrayTest() { navigatorKey().attach(&navigator); }
    // navigatorKey() outlives the fixture, so the navigator is taken off before it is destroyed;
    // otherwise later tests could reach a dead object.
    ~SystemTrayTest() override { navigatorKey().detach(&navigator); }

    SystemTrayService::TrayFactory factory(bool available = true) {
        return [this, available] {
            auto made = std::make_unique<FakeTrayIcon>(available);
            tray = made.get();
            return made;
        };
    }

    // Reads the menu through the tray pointer, so the service must have built its icon before this
    // is called.
    QStringList entries() const {
        QStringList texts;
        for (const QAction* action : tray->contextMenu()->actions()) {
            // Disabled entries are left out, so a menu text that cannot be chosen would make the
            // comparison fail.
            if (action->isEnabled()) texts << action->text();
        }
        return texts;
    }

    TextsNavigator navigator;
    std::shared_ptr<test::FakeWindowManager> windows = std::make_shared<test::FakeWindowManager>();
    // Set when the factory runs; the icon itself belongs to whoever receives the unique_ptr.
    FakeTrayIcon* tray = nullptr;
};

// The texts themselves come from the interface's text set (tested with the frame).
TEST_F(SystemTrayTest, MenuTakesItsTextsInTheLanguageFromTheRootNavigator) {
    SystemTrayService service(factory(), test::lookupOf<IWindowManager>(windows));
    test::await(service.init("en"));
    EXPECT_TRUE(tray->shown());
    EXPECT_FALSE(tray->icon().isNull());
    EXPECT_EQ(entries(), (QStringList{"open en", "close en"}));
    test::await(service.updateMenu("ru"));
    EXPECT_EQ(entries(), (QStringList{"open ru", "close ru"}));

    // With no root navigator there is no one to ask, so the menu falls back to fixed English texts
    // even though "ru" is requested.
    navigatorKey().detach(&navigator);
    test::await(service.updateMenu("ru"));
    EXPECT_EQ(entries(), (QStringList{"Open App", "Close App"}));
}

TEST_F(SystemTrayTest, EntriesShowAndEndTheAssistantAndAClickOpensTheMenu) {
    SystemTrayService service(factory(), test::lookupOf<IWindowManager>(windows));
    test::await(service.init("ru"));
    // A click opens the menu and nothing more: the window calls checked at the end hold no trace
    // of it.
    tray->click();
    EXPECT_EQ(tray->popUps(), 1);

    const auto actions = tray->contextMenu()->actions();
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
    // Two calls, init() and updateMenu(), but a single log line: the missing tray is not reported
    // again at a language change.
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("System tray is not available"));
    EXPECT_FALSE(tray->shown());
    // The menu is still kept up to date although the icon is not shown.
    EXPECT_EQ(entries(), (QStringList{"open pt", "close pt"}));
}

TEST_F(SystemTrayTest, SecondInitFails) {
    SystemTrayService service(factory(), test::lookupOf<IWindowManager>(windows));
    test::await(service.init("en"));
    // Unlike updateMenu(), init() may run once per service; a repeat is reported as a failure.
    EXPECT_THROW(test::await(service.init("en")), PlainFailure);
}

TEST(TrayIconResourceTest, IconIsCompiledInAndReadable) {
    QFile file(SystemTrayService::iconPath());
    ASSERT_TRUE(file.exists());
    // Existence alone does not prove the picture usable, so it is also decoded; a null image would
    // mean a damaged file or an unsupported format.
    QImage image(SystemTrayService::iconPath());
    EXPECT_FALSE(image.isNull());
}

}  // namespace
}  // namespace talvora
