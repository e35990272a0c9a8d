#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/desktop/fakes/fake_app_window.h"
#include "platform/desktop/fakes/fake_clipboard.h"
#include "services/ai/bots_repository.h"
#include "services/desktop/focus_service/focus_service.h"
#include "services/desktop/hotkeys_service/hot_keys_service.h"
#include "services/desktop/window_manager/i_window_manager.h"
#include "ui/screens/quick_responses/quick_response_actions.h"

#include "fixed_library.h"

namespace talvora::test {

// Bots given by the test, without a service behind them.
class FixedBots final : public BotsRepository {
public:
    explicit FixedBots(std::vector<Bot> bots) : BotsRepository(nullptr), _bots(std::move(bots)) {}
    QCoro::Task<std::vector<Bot>> getBots() override { co_return _bots; }
    QCoro::Task<std::string> generateMessage(std::int64_t, BotModel, std::string prompt) override {
        co_return "answer to " + prompt;
    }

private:
    std::vector<Bot> _bots;
};

class FakeWindows final : public IWindowManager {
public:
    QCoro::Task<void> init() override { co_return; }
    IAppWindow& window() override { return appWindow; }
    FakeAppWindow appWindow;
};

// The focus service and the key handlers as the program has them, over a fake clipboard and
// window, for the views under test to be given; a window around the view with a search field
// carrying mainNode, activated so that keyboard focus works.
class DesktopFixture : public ::testing::Test {
protected:
    std::shared_ptr<FocusService> focus = std::make_shared<FocusService>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeWindows> windows = std::make_shared<FakeWindows>();
    std::shared_ptr<HotKeysService> hotKeys = std::make_shared<HotKeysService>(
        clipboard, [this] { return std::static_pointer_cast<IWindowManager>(windows); },
        [this] { return std::static_pointer_cast<IFocusService>(focus); });
    DesktopServices desktop{focus, hotKeys};
    QWidget window;
    QLineEdit* search = new QLineEdit(&window);

    DesktopFixture() {
        focus->mainNode().attach(search);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(search);
        windows->appWindow.show();
    }

    // Puts the view under the search field and brings the window up with the focus in it.
    void showWith(QWidget* view, QSize size = {480, 640}) {
        window.layout()->addWidget(view);
        window.resize(size);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    bool minimized() const { return windows->appWindow.count("minimize") > 0; }
};

}  // namespace talvora::test
