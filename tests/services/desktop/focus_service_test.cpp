/*
 * Builds a small window of real widgets, attaches focus nodes to them and sends key events through
 * Qt, then checks where the focus went and which handlers saw the key. The fixture attaches the
 * search field and the tree; tests that need the pane or a single field attach those themselves.
 * Key handlers read local variables by reference, so a test can change their answer between two
 * key presses. The last test needs no window and checks only the text labels of keys.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/desktop/focus_service/focus_service.h"
#include "services/desktop/focus_service/key_label.h"
#include "test_support.h"

namespace talvora {
namespace {

// The quick-responses screen in miniature: the search field, a tree of rows, a response pane.
class FocusFixture : public testing::Test {
protected:
    // Fills the window in the order search field, rows, pane text, which is also the tab order the
    // tests rely on. The parent widgets own what is created here, so nothing is deleted by hand.
    void SetUp() override {
        auto* layout = new QVBoxLayout(&root);
        search = new QLineEdit(&root);
        tree = new QWidget(&root);
        auto* treeLayout = new QVBoxLayout(tree);
        for (int i = 0; i < 3; ++i) {
            rows.push_back(new QPushButton(QString("row %1").arg(i), tree));
            treeLayout->addWidget(rows.back());
        }
        pane = new QWidget(&root);
        auto* paneLayout = new QVBoxLayout(pane);
        paneText = new QLineEdit(pane);
        paneLayout->addWidget(paneText);
        layout->addWidget(search);
        layout->addWidget(tree);
        layout->addWidget(pane);
        root.show();
        root.activateWindow();
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // focus checks would fail without this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
        focus.mainNode().attach(search);
        focus.treeScope().attach(tree);
    }

    QWidget* focused() const { return QApplication::focusWidget(); }

    // Declared before root and therefore destroyed after it: the nodes still exist while the
    // widgets they are attached to go away.
    FocusService focus;
    QWidget root;
    QLineEdit* search = nullptr;
    QWidget* tree = nullptr;
    std::vector<QPushButton*> rows;
    QWidget* pane = nullptr;
    QLineEdit* paneText = nullptr;
};

TEST_F(FocusFixture, ArrowDownFromTheSearchFieldEntersTheTreeWhereTheOperatorLeftIt) {
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Down);
    EXPECT_EQ(focused(), rows[0]);

    // Passing through row 2 leaves it as the tree's remembered child, so the next Arrow Down
    // returns there and not to row 0.
    rows[2]->setFocus();
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Down);
    EXPECT_EQ(focused(), rows[2]);

    // The remembered row is gone: the first row again.
    delete rows[2];
    // Drops the pointer that the delete left dangling.
    rows.pop_back();
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Down);
    EXPECT_EQ(focused(), rows[0]);
}

TEST_F(FocusFixture, ArrowDownWithoutATreeGoesToTheNextControl) {
    // Takes the rows along as its children, so the pointers in rows are invalid from here on and
    // the pane text is next in tab order.
    delete tree;
    search->setFocus();
    QTest::keyClick(search, Qt::Key_Down);
    EXPECT_EQ(focused(), paneText);
}

TEST_F(FocusFixture, ArrowDownKeyUpAndOtherKeysStayInTheSearchField) {
    search->setFocus();
    // A release without a press: the move to the tree belongs to the key going down.
    QTest::keyRelease(search, Qt::Key_Down);
    EXPECT_EQ(focused(), search);
    QTest::keyClick(search, Qt::Key_P);
    EXPECT_EQ(focused(), search);
    EXPECT_EQ(search->text(), "p");
}

// The node sits on the pane but the key goes to the field inside it. While the handler answers
// Handled, neither the press nor the release of X reaches the field, so its text stays empty; with
// Ignored, Y is typed as usual.
TEST_F(FocusFixture, PaneHandlerSeesKeysFromInsideFirstAndHandledStopsThem) {
    std::vector<std::string> seen;
    KeyEventResult answer = KeyEventResult::Handled;
    focus.responseViewNode().attach(pane);
    focus.responseViewNode().setKeyHandler([&](const QKeyEvent& event) {
        seen.push_back(keyLabel(event) + (isKeyUp(event) ? " up" : " down"));
        return answer;
    });

    paneText->setFocus();
    QTest::keyClick(paneText, Qt::Key_X);
    EXPECT_EQ(seen, (std::vector<std::string>{"X down", "X up"}));
    EXPECT_EQ(paneText->text(), "");

    answer = KeyEventResult::Ignored;
    QTest::keyClick(paneText, Qt::Key_Y);
    EXPECT_EQ(paneText->text(), "y");
}

// The first Return is ignored by the inner node and moves on to the pane; the second is handled by
// the inner node, so the pane never hears of it. That gives text, pane, text. Only presses are
// noted, as each click also sends a release.
TEST_F(FocusFixture, InnermostNodeAnswersFirst) {
    std::vector<std::string> order;
    KeyEventResult inner = KeyEventResult::Ignored;
    FocusNode textNode([&](const QKeyEvent& event) {
        if (isKeyDown(event)) order.push_back("text");
        return inner;
    });
    textNode.attach(paneText);
    focus.responseViewNode().attach(pane);
    focus.responseViewNode().setKeyHandler([&](const QKeyEvent& event) {
        if (isKeyDown(event)) order.push_back("pane");
        return KeyEventResult::Handled;
    });

    paneText->setFocus();
    QTest::keyClick(paneText, Qt::Key_Return);
    inner = KeyEventResult::Handled;
    QTest::keyClick(paneText, Qt::Key_Return);
    EXPECT_EQ(order, (std::vector<std::string>{"text", "pane", "text"}));
}

TEST_F(FocusFixture, NodesWithoutAControlTakeNoFocusAndForgetDestroyedOnes) {
    paneText->setFocus();
    // Nothing was attached to this scope, so the request must leave the focus where it is.
    focus.sectionScope().requestFocus();
    EXPECT_EQ(focused(), paneText);
    EXPECT_FALSE(focus.sectionScope().canRequestFocus());

    auto* field = new QLineEdit(&root);
    FocusNode node;
    node.attach(field);
    EXPECT_EQ(FocusNode::carriedBy(field), &node);
    delete field;
    // The node outlives its widget and must notice the deletion by itself, or control() would
    // return a dangling pointer.
    EXPECT_EQ(node.control(), nullptr);
    EXPECT_FALSE(node.canRequestFocus());
    node.requestFocus();
    EXPECT_EQ(focused(), paneText);
}

TEST_F(FocusFixture, ScopeKnowsItsChildrenInTabOrderAndWhichHasTheFocus) {
    FocusScopeNode& scope = focus.treeScope();
    EXPECT_EQ(scope.children(), (QList<QWidget*>{rows[0], rows[1], rows[2]}));
    EXPECT_FALSE(scope.hasFocusHistory());
    rows[1]->setFocus();
    // The focus is on a row inside the tree, not on the tree widget itself: hasFocus() counts
    // descendants, hasPrimaryFocus() does not.
    EXPECT_TRUE(scope.hasFocus());
    EXPECT_FALSE(scope.hasPrimaryFocus());
    EXPECT_EQ(scope.focusedChild(), rows[1]);

    search->setFocus();
    scope.requestFocus();
    EXPECT_EQ(focused(), rows[1]);
}

TEST(KeyLabelTest, LabelsOfTheKeysTheHandlersCompare) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::string label;
    };
    // Qt reports the main key as Key_Return and the keypad one as Key_Enter, so the label "Enter"
    // belongs to Key_Return.
    const std::vector<Case> cases = {
        {Qt::Key_Return, Qt::NoModifier, "Enter"},
        {Qt::Key_Enter, Qt::KeypadModifier, "Numpad Enter"},
        {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
        {Qt::Key_Left, Qt::NoModifier, "Arrow Left"},
        {Qt::Key_Down, Qt::NoModifier, "Arrow Down"},
        {Qt::Key_Up, Qt::NoModifier, "Arrow Up"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keyLabel(QKeyEvent(QEvent::KeyPress, c.key, c.modifiers)), c.label);
    }
}

}  // namespace
}  // namespace talvora
