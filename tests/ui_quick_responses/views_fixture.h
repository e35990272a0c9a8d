#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/locator.h"
#include "domain/tree/quick_response_tree.h"
#include "platform/desktop/fakes/fake_app_window.h"
#include "platform/desktop/fakes/fake_clipboard.h"
#include "services/ai/bots_repository.h"
#include "services/desktop/focus_service/focus_service.h"
#include "services/desktop/hotkeys_service/hot_keys_service.h"
#include "services/desktop/window_manager/i_window_manager.h"
#include "services/library/i_quick_response_repository.h"

namespace talvora::test {

using Item = QuickResponseDetailedData;
using List = QuickResponseCategoryData;

// A library the test fills from lists in flat shape; every change asks the tree to rebuild.
class FixedLibrary final : public IQuickResponseRepository {
public:
    // Counts setRebuildDone calls. needsRebuild stays true regardless, so this number is what
    // shows that a rebuild was reported as finished.
    int rebuildsDone = 0;

    void setLists(std::vector<List> lists) {
        // Built before lists is moved from below. The tree is published last, so code reacting to
        // it finds the matching responses and lists already in place.
        const QuickResponseTreeData tree = rebuildQuickResponseTree(lists);
        auto responses = std::make_shared<std::vector<Item>>();
        for (const auto& list : tree.categories()) {
            if (list.children()) collectResponses(*list.children(), *responses);
        }
        _responses.set(std::move(responses));
        _lists.set(std::make_shared<std::vector<List>>(std::move(lists)));
        _tree.set(tree);
    }

    QCoro::Task<void> init(ProgressCallback) override { co_return; }
    QCoro::Task<bool> initFromLocalStorage() override { co_return true; }
    QCoro::Task<void> clear(bool) override { co_return; }
    void setRebuildDone() override { ++rebuildsDone; }
    Observable<Lists>& quickResponseLists() override { return _lists; }
    Observable<QuickResponseTreeData>& quickResponsesTree() override { return _tree; }
    Observable<Responses>& quickResponses() override { return _responses; }
    bool isInitialized() const override { return true; }
    bool needsRebuild() const override { return true; }
    void addQuickResponse(std::int64_t, const Item&) override {}
    void editQuickResponse(std::int64_t, const Item&) override {}
    void destroyQuickResponse(std::int64_t, std::int64_t) override {}
    void addCategory(const List&) override {}
    void editCategory(const List&) override {}
    void destroyCategory(std::int64_t) override {}

private:
    // Walks depth first and keeps only leaves: an item with children is replaced by their leaves,
    // while one whose children are absent or empty is kept itself. For A holding B and C, followed
    // by D with an empty child list, the result is B, C, D.
    static void collectResponses(const Item::List& items, std::vector<Item>& into) {
        for (const auto& item : items) {
            if (item.children() && item.children()->size() > 0) collectResponses(*item.children(), into);
            else into.push_back(item);
        }
    }

    // Lists and responses hold null until the first setLists, so a view shown earlier meets null
    // rather than an empty vector.
    Observable<Lists> _lists{nullptr};
    Observable<QuickResponseTreeData> _tree{};
    Observable<Responses> _responses{nullptr};
};

// Bots given by the test, without a service behind them.
class FixedBots final : public BotsRepository {
public:
    // The base gets a null dependency, so the overrides here must answer from _bots or their
    // arguments and not fall back on the base.
    explicit FixedBots(std::vector<Bot> bots) : BotsRepository(nullptr), _bots(std::move(bots)) {}
    QCoro::Task<std::vector<Bot>> getBots() override { co_return _bots; }
    QCoro::Task<std::string> generateMessage(std::int64_t, BotModel, std::string prompt) override {
        // The prompt "hi" yields "answer to hi", so a test can tell which prompt was sent.
        co_return "answer to " + prompt;
    }

private:
    std::vector<Bot> _bots;
};

// Hands out one FakeAppWindow by reference; it is public so that tests can inspect what was done
// to it.
class FakeWindows final : public IWindowManager {
public:
    QCoro::Task<void> init() override { co_return; }
    IAppWindow& window() override { return appWindow; }
    FakeAppWindow appWindow;
};

// The focus service and the key handlers in the registry, as the program has them, over a fake
// clipboard and window; a window around the view under test with a search field carrying
// mainNode, activated so that keyboard focus works.
class DesktopFixture : public ::testing::Test {
protected:
    std::shared_ptr<FocusService> focus = std::make_shared<FocusService>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeWindows> windows = std::make_shared<FakeWindows>();
    QWidget window;
    // Owned by window as its Qt parent. It is deleted with window, before focus, which is declared
    // earlier and whose mainNode is attached to it.
    QLineEdit* search = new QLineEdit(&window);

    DesktopFixture() {
        // Drops registrations left by an earlier test, as the locator is shared by the whole
        // process.
        locator().reset();
        locator().registerSingleton<IFocusService>([this] { return focus; });
        locator().registerSingleton<IWindowManager>([this] { return windows; });
        locator().registerSingleton<IHotKeysService>([this] {
            return std::make_shared<HotKeysService>(
                clipboard, [this] { return std::static_pointer_cast<IWindowManager>(windows); },
                [this] { return std::static_pointer_cast<IFocusService>(focus); });
        });
        focus->mainNode().attach(search);
        // Passing window installs this as its layout, which showWith later fetches through
        // window.layout().
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(search);
        windows->appWindow.show();
    }
    // The registered lambdas capture this, so they must leave the locator before the fixture's
    // members are destroyed.
    ~DesktopFixture() override { locator().reset(); }

    // Puts the view under the search field and brings the window up with the focus in it.
    void showWith(QWidget* view, QSize size = {480, 640}) {
        window.layout()->addWidget(view);
        window.resize(size);
        window.show();
        window.activateWindow();
        // A failure here returns only from showWith; the calling test goes on unless it checks for
        // fatal failures itself.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    bool minimized() const { return windows->appWindow.count("minimize") > 0; }
};

}  // namespace talvora::test
