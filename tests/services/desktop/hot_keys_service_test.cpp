/*
 * Calls the key handlers of HotKeysService directly with hand-made key events and checks both the
 * returned result and the side effects: clipboard copies, window visibility, focus and scrolling.
 * Clipboard and window are fakes that the tests read back, while the focus service is the real
 * one. A table covers the keys of the response view; separate tests cover auto-repeat, a failing
 * clipboard and the result list, which needs real widgets to scroll.
 */
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/failure.h"
#include "desktop_fakes.h"
#include "platform/desktop/fakes/fake_clipboard.h"
#include "services/desktop/focus_service/focus_service.h"
#include "services/desktop/hotkeys_service/hot_keys_service.h"
#include "test_support.h"

namespace talvora {
namespace {

class HotKeysTest : public testing::Test {
protected:
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<test::FakeWindowManager> windows = std::make_shared<test::FakeWindowManager>();
    std::shared_ptr<FocusService> focus = std::make_shared<FocusService>();
    // Declared last because its initializer uses the three members above. The window manager and
    // focus service are handed over as look-up functions, not as objects.
    HotKeysService hotKeys{clipboard, test::lookupOf<IWindowManager>(windows),
                           test::lookupOf<IFocusService>(focus)};
};

// The table below fills these fields by position, so their order must match its rows. One flag
// covers copying and minimizing because each row expects both or neither.
struct PaneKeyCase {
    std::string name;
    QEvent::Type type;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool hasParentId;
    std::optional<std::string> text;
    KeyEventResult expected;
    bool copiesAndMinimizes;
    bool showsSection;
};

class PaneKeys : public HotKeysTest, public testing::WithParamInterface<PaneKeyCase> {};

TEST_P(PaneKeys, ResponseViewHandleKey) {
    const PaneKeyCase& c = GetParam();
    // The window must start visible, or a minimize would leave no trace in the check below.
    windows->fakeWindow->show();
    int sections = 0;
    // The context's callback only counts, so a section shown twice would fail as well.
    const ResponseViewContext context{[&] { ++sections; }};
    const QKeyEvent event(c.type, c.key, c.modifiers);

    const KeyEventResult result =
        hotKeys.quickResponseViewHandleKey(event, context, ShownResponse{c.hasParentId, c.text});

    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(clipboard->copies(), c.copiesAndMinimizes ? 1 : 0);
    // Rows without a copy may hold no text at all, and dereferencing an empty optional is
    // undefined.
    if (c.copiesAndMinimizes) {
        EXPECT_EQ(clipboard->text().toStdString(), *c.text);
    }
    EXPECT_EQ(windows->fakeWindow->isVisible(), !c.copiesAndMinimizes);
    EXPECT_EQ(sections, c.showsSection ? 1 : 0);
}

const auto kDown = QEvent::KeyPress;
const auto kUp = QEvent::KeyRelease;
const auto kNone = Qt::NoModifier;
const auto kHandled = KeyEventResult::Handled;
const auto kIgnored = KeyEventResult::Ignored;

// Enter is Handled on press and on release, but only a press with non-empty text copies. Backspace
// is Handled on press and shows the section only when there is a parent id; its release is
// Ignored. The names become part of the test names, so they must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, PaneKeys,
    testing::Values(
        PaneKeyCase{"EnterCopiesAndMinimizes", kDown, Qt::Key_Return, kNone, true, "Hello", kHandled, true, false},
        PaneKeyCase{"EnterWithoutText", kDown, Qt::Key_Return, kNone, true, std::nullopt, kHandled, false, false},
        PaneKeyCase{"EnterWithEmptyText", kDown, Qt::Key_Return, kNone, true, "", kHandled, false, false},
        PaneKeyCase{"EnterKeyUp", kUp, Qt::Key_Return, kNone, true, "Hello", kHandled, false, false},
        PaneKeyCase{"NumpadEnterIsNotEnter", kDown, Qt::Key_Enter, Qt::KeypadModifier, true, "Hello", kIgnored, false, false},
        PaneKeyCase{"BackspaceInFolder", kDown, Qt::Key_Backspace, kNone, true, "Hello", kHandled, false, true},
        PaneKeyCase{"BackspaceAtTopOfList", kDown, Qt::Key_Backspace, kNone, false, "Hello", kHandled, false, false},
        PaneKeyCase{"BackspaceKeyUp", kUp, Qt::Key_Backspace, kNone, true, "Hello", kIgnored, false, false},
        PaneKeyCase{"OtherKey", kDown, Qt::Key_A, kNone, true, "Hello", kIgnored, false, false}),
    [](const testing::TestParamInfo<PaneKeyCase>& info) { return info.param.name; });

TEST_F(HotKeysTest, AutoRepeatOfEnterCopiesNothingMore) {
    windows->fakeWindow->show();
    // The final true marks the event as an auto-repeat, as sent while a key is held down.
    const QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    EXPECT_EQ(hotKeys.quickResponseViewHandleKey(repeat, {}, ShownResponse{false, "x"}),
              KeyEventResult::Handled);
    EXPECT_EQ(clipboard->copies(), 0);
}

// The exception from setText() must not leave copyAndMinimize(): it ends up in the log, the window
// is hidden all the same and the call returns true.
TEST_F(HotKeysTest, FailedCopyStillMinimizes) {
    class RefusingClipboard final : public IClipboard {
    public:
        void setText(const QString&) override { throw PlainFailure("clipboard busy"); }
        QString text() const override { return {}; }
    };
    HotKeysService refusing(std::make_shared<RefusingClipboard>(),
                            test::lookupOf<IWindowManager>(windows),
                            test::lookupOf<IFocusService>(focus));
    windows->fakeWindow->show();
    test::LogCapture log;
    EXPECT_TRUE(refusing.copyAndMinimize("text"));
    EXPECT_FALSE(windows->fakeWindow->isVisible());
    EXPECT_TRUE(log.contains("clipboard busy"));
}

class ResultListTest : public HotKeysTest {
protected:
    // Puts 200 items into a window 200 pixels high, so the list has something to scroll, and
    // starts it at the bottom. The final assertion makes sure that a later position of 0 can only
    // come from the handler.
    void SetUp() override {
        auto* layout = new QVBoxLayout(&root);
        search = new QLineEdit(&root);
        list = new QListWidget(&root);
        layout->addWidget(search);
        layout->addWidget(list);
        for (int i = 0; i < 200; ++i) list->addItem(QString("result %1").arg(i));
        root.resize(300, 200);
        root.show();
        focus->mainNode().attach(search);
        list->setFocus();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        ASSERT_GT(list->verticalScrollBar()->value(), 0);
    }

    QWidget root;
    QLineEdit* search = nullptr;
    QListWidget* list = nullptr;
};

TEST_F(ResultListTest, ArrowLeftDownScrollsToTopAndFocusesTheSearchField) {
    const QKeyEvent down(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    EXPECT_EQ(hotKeys.mainListHandleKey(down, list), KeyEventResult::Handled);
    // Asks the window for its focus widget, which works even if the window is not the active one.
    EXPECT_EQ(root.focusWidget(), search);
    // The position is polled, so the scroll may take several turns of the event loop.
    EXPECT_TRUE(test::spinUntil([&] { return list->verticalScrollBar()->value() == 0; }));
}

TEST_F(ResultListTest, ArrowLeftUpIsHandledWithoutScrolling) {
    const int before = list->verticalScrollBar()->value();
    const QKeyEvent up(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    EXPECT_EQ(hotKeys.mainListHandleKey(up, list), KeyEventResult::Handled);
    // Gives a scroll that was wrongly started the chance to run before the position is compared.
    test::drainEvents();
    EXPECT_EQ(list->verticalScrollBar()->value(), before);
    EXPECT_EQ(root.focusWidget(), list);
}

// Return is left alone here, although the response view's handler takes it.
TEST_F(ResultListTest, OtherKeysAreLeftToTheList) {
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Return}) {
        const QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        EXPECT_EQ(hotKeys.mainListHandleKey(down, list), KeyEventResult::Ignored);
    }
    EXPECT_EQ(root.focusWidget(), list);
}

}  // namespace
}  // namespace talvora
