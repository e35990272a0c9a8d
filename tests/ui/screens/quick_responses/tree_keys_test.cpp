/*
 * Checks how the tree of quick responses opens, closes, moves the focus and copies, driven by real
 * mouse and key events. Tests name rows by title: find() turns a title into an index, run()
 * performs one act on it, and expandedTitles() reads back which nodes are open. The fixture fills
 * a library with two lists and gives the tree the focus. A row must be visible before it can be
 * clicked, so the order of the steps matters: Sales has to be open before Pricing is clicked.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>

#include <set>
#include <string>
#include <vector>

#include "app/quick_responses/show_item_bloc.h"
#include "test_support.h"
#include "ui/screens/quick_responses/tree_body.h"
#include "views_fixture.h"

namespace talvora {
namespace {

using test::Item;
using test::List;

// Sales > {Greeting, Pricing > {Price list, Discounts > {Winter sale}}}; Support > {Callback}.
std::vector<List> salesAndSupport() {
    // The items of a list come flat, and parentId makes the nesting: 40 is under 30, 30 under 20,
    // and 20 has no parentId, so it is directly under list 10. Titles are unique, which find()
    // relies on. Callback has no text on purpose, for the test that copies nothing.
    return {
        List({.id = 10, .name = "Sales", .children = Item::List({
            Item({.id = 20, .name = "Pricing", .parentCategoryId = 10}),
            Item({.id = 30, .name = "Discounts", .parentId = 20, .parentCategoryId = 10}),
            Item({.id = 40, .name = "Winter sale", .parentId = 30, .text = "Winter: 20% off", .parentCategoryId = 10}),
            Item({.id = 21, .name = "Price list", .parentId = 20, .text = "Basic: $10", .parentCategoryId = 10}),
            Item({.id = 11, .name = "Greeting", .text = "Hello!", .parentCategoryId = 10}),
        })}),
        List({.id = 50, .name = "Support", .children = Item::List({
            Item({.id = 51, .name = "Callback", .parentCategoryId = 50}),
        })}),
    };
}

// Left, Right and Up press and release the key; LeftDown and RightDown only press it, to show that
// nothing happens before the release.
enum class Act { Click, Left, Right, LeftDown, RightDown, Up };

struct Step {
    Act act;
    const char* row;
};

// The steps to run and the state after the last one. The level is -1 with nothing opened, 0 with a
// list open and 1 with a folder open in it. It goes down by one for a close even if several nodes
// close: with Sales and Pricing open it is 1, and a click on Sales leaves level 0 and no open
// node.
struct LevelCase {
    const char* name;
    std::vector<Step> steps;
    int currentLevel;
    std::set<std::string> expanded;
    const char* currentRow;
    bool searchFocused;
};

class TreeFixture : public test::DesktopFixture {
protected:
    std::shared_ptr<test::FixedLibrary> library = std::make_shared<test::FixedLibrary>();
    ShowItemBloc showItem;
    TreeBody* tree = nullptr;

    void SetUp() override {
        library->setLists(salesAndSupport());
        tree = new TreeBody(library, showItem, desktop);
        showWith(tree);
        tree->setFocus();
    }

    // Searches depth first and returns the first row with the title, or an invalid index if there
    // is none. It goes through the model and not the visible rows, so it also finds rows under a
    // closed parent.
    QModelIndex find(const std::string& title, const QModelIndex& parent = {}) const {
        const auto* model = tree->treeModel();
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            if (index.data().toString().toStdString() == title) return index;
            if (const QModelIndex below = find(title, index); below.isValid()) return below;
        }
        return {};
    }

    std::set<std::string> expandedTitles() const {
        std::set<std::string> titles;
        // A std::function, because the lambda has to call itself.
        std::function<void(const TreeNode&)> walk = [&](const TreeNode& node) {
            for (const auto& child : node.children) {
                // Nodes below a closed one are visited as well, so a folder left open inside a
                // closed list would be reported.
                if (tree->isNodeExpanded(child.get())) titles.insert(child->title);
                walk(*child);
            }
        };
        // The root is not a row; the walk starts with its children.
        walk(*tree->root());
        return titles;
    }

    void run(const Step& step) {
        // Looked up at each step, since the step before may have changed the rows.
        const QModelIndex index = find(step.row);
        ASSERT_TRUE(index.isValid()) << step.row;
        if (step.act == Act::Click) {
            // A row under a closed parent has no rectangle, and a click at its centre would hit
            // something else or nothing.
            ASSERT_TRUE(tree->visualRect(index).isValid()) << step.row << " is not shown";
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
            return;
        }
        // Keys act on the current row, so the row is made current first; a click picks its row by
        // position.
        tree->setCurrentIndex(index);
        switch (step.act) {
            case Act::Left: QTest::keyClick(tree, Qt::Key_Left); break;
            case Act::Right: QTest::keyClick(tree, Qt::Key_Right); break;
            case Act::LeftDown: QTest::keyPress(tree, Qt::Key_Left); break;
            case Act::RightDown: QTest::keyPress(tree, Qt::Key_Right); break;
            case Act::Up: QTest::keyClick(tree, Qt::Key_Up); break;
            // Handled above; listed so that the switch covers each act.
            case Act::Click: break;
        }
    }
};

class TreeKeysTest : public TreeFixture, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(TreeKeysTest, ExpandAndCollapse) {
    const LevelCase& c = GetParam();
    for (const Step& step : c.steps) run(step);

    EXPECT_EQ(tree->currentLevel(), c.currentLevel);
    EXPECT_EQ(expandedTitles(), c.expanded);
    EXPECT_EQ(tree->currentIndex().data().toString().toStdString(), c.currentRow);
    EXPECT_EQ(search->hasFocus(), c.searchFocused);
    // When the search field is not expected to have the focus, the tree must have kept it.
    if (!c.searchFocused) {
        EXPECT_TRUE(tree->hasFocus());
    }
}

// Short names that keep the table of steps below readable.
const Act Click = Act::Click, Left = Act::Left, Right = Act::Right;

// Three cases follow one path of Left. Sales and Pricing are open at level 1; Left on Price list
// closes Pricing and makes it current, at level 0; Left on Pricing, now closed, closes Sales, at
// level -1; Left on Sales, with nothing more to close, goes to the search field. A click on a
// folder that has an open folder inside closes the folder's parent instead, so Sales becomes
// current.
INSTANTIATE_TEST_SUITE_P(
    Cases, TreeKeysTest,
    ::testing::Values(
        LevelCase{"ClickOpensThenClosesAList", {{Click, "Sales"}, {Click, "Sales"}}, -1, {}, "Sales", false},
        LevelCase{"ClickOnAListClosesItsOpenFolder",
                  {{Click, "Sales"}, {Click, "Pricing"}, {Click, "Sales"}}, 0, {}, "Sales", false},
        LevelCase{"ClickOnAMiddleFolderClosesItsParentWithEverythingBelow",
                  {{Click, "Sales"}, {Click, "Pricing"}, {Click, "Discounts"}, {Click, "Pricing"}},
                  1, {}, "Sales", false},
        LevelCase{"ClickOnTheDeepestOpenFolderClosesOnlyIt",
                  {{Click, "Sales"}, {Click, "Pricing"}, {Click, "Discounts"}, {Click, "Discounts"}},
                  1, {"Sales", "Pricing"}, "Discounts", false},
        LevelCase{"LeftOnAResponseClosesItsFolder",
                  {{Click, "Sales"}, {Click, "Pricing"}, {Left, "Price list"}}, 0, {"Sales"}, "Pricing", false},
        LevelCase{"LeftAgainClosesTheList",
                  {{Click, "Sales"}, {Click, "Pricing"}, {Left, "Price list"}, {Left, "Pricing"}},
                  -1, {}, "Sales", false},
        LevelCase{"LeftOnceMoreGoesToTheSearchField",
                  {{Click, "Sales"}, {Click, "Pricing"}, {Left, "Price list"}, {Left, "Pricing"}, {Left, "Sales"}},
                  -1, {}, "Sales", true},
        LevelCase{"RightOpensAFolderOnRelease", {{Click, "Sales"}, {Right, "Pricing"}},
                  1, {"Sales", "Pricing"}, "Pricing", false},
        LevelCase{"RightOnAResponseDoesNothing", {{Click, "Sales"}, {Right, "Greeting"}},
                  0, {"Sales"}, "Greeting", false},
        LevelCase{"RightPressAloneOpensNothing", {{Click, "Sales"}, {Act::RightDown, "Pricing"}},
                  0, {"Sales"}, "Pricing", false},
        LevelCase{"LeftPressAloneClosesNothing", {{Click, "Sales"}, {Act::LeftDown, "Greeting"}},
                  0, {"Sales"}, "Greeting", false},
        LevelCase{"UpOnTheFirstListGoesToTheSearchField", {{Act::Up, "Sales"}}, -1, {}, "Sales", true},
        LevelCase{"UpOnAnotherListMovesUp", {{Act::Up, "Support"}}, -1, {}, "Sales", false}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

using TreeRowsTest = TreeFixture;

TEST_F(TreeRowsTest, PointingAtARowShowsItsResponseAndAClickCopiesThenMinimizes) {
    run({Click, "Sales"});
    const QModelIndex greeting = find("Greeting");
    QTest::mouseMove(tree->viewport(), tree->visualRect(greeting).center());
    // currentItem() is empty until the first item arrives, so it is tested before its id is read.
    ASSERT_TRUE(test::spinUntil([&] { return showItem.currentItem() && showItem.currentItem()->id() == 11; }));

    // A folder with children empties the pane.
    QTest::mouseMove(tree->viewport(), tree->visualRect(find("Pricing")).center());
    ASSERT_TRUE(test::spinUntil([&] { return showItem.state()->is<ShowItemEmptyState>(); }));

    // The pane has just been emptied and nothing waits for Greeting to show again: in the tree a
    // click copies the text of the row itself.
    run({Click, "Greeting"});
    EXPECT_EQ(clipboard->text(), "Hello!");
    EXPECT_TRUE(minimized());
}

TEST_F(TreeRowsTest, ALiveChangeBelowRowsNeverOpenedShowsWhenTheyAreOpened) {
    run({Click, "Sales"});
    auto lists = salesAndSupport();
    // Discounts (never opened) gets a second response; Support (never opened) is renamed inside.
    auto sales = lists[0].children()->items();
    // Added at the end of the flat list; parentId 30 is what puts it into Discounts.
    sales.push_back(Item({.id = 41, .name = "Spring sale", .parentId = 30, .text = "Spring: 10% off", .parentCategoryId = 10}));
    // The lists are built anew with the same ids, 10 and 50, so the change reads as an edit of
    // known lists and not as new ones.
    lists[0] = List({.id = 10, .name = "Sales", .children = Item::List(sales)});
    lists[1] = List({.id = 50, .name = "Help desk", .children = Item::List({
        Item({.id = 51, .name = "Call back", .parentCategoryId = 50}),
    })});
    library->setLists(lists);

    // The change must neither close Sales nor open anything else.
    EXPECT_EQ(expandedTitles(), std::set<std::string>{"Sales"});
    run({Click, "Pricing"});
    run({Click, "Discounts"});
    run({Click, "Help desk"});
    ASSERT_TRUE(find("Spring sale").isValid());
    // The items were given no path, so the subtitle comes from the titles above the response, and
    // "Help desk" below proves that it uses the new one.
    EXPECT_EQ(find("Spring sale").data(TreeModel::SubtitleRole).toString(), "Sales > Pricing > Discounts");
    ASSERT_TRUE(find("Call back").isValid());
    EXPECT_EQ(find("Call back").data(TreeModel::SubtitleRole).toString(), "Help desk");
}

TEST_F(TreeRowsTest, AResponseWithoutTextCopiesNothingAndTheWindowStays) {
    run({Click, "Support"});
    run({Click, "Callback"});
    // The number of copies is checked and not the text, since copying an empty text would look the
    // same in the clipboard.
    EXPECT_EQ(clipboard->copies(), 0);
    EXPECT_FALSE(minimized());
    // A response without text is still shown in the pane, although there is nothing to copy.
    ASSERT_TRUE(test::spinUntil([&] { return showItem.currentItem() && showItem.currentItem()->id() == 51; }));
}

TEST_F(TreeRowsTest, EnterHeldOnAListOrFolderTogglesItOnce) {
    // Sales opens first, which shows its folder Pricing.
    for (const char* row : {"Sales", "Pricing"}) {
        SCOPED_TRACE(row);
        tree->setCurrentIndex(find(row));
        const TreeNode* node = tree->treeModel()->nodeAt(find(row));
        const bool before = tree->isNodeExpanded(node);
        QTest::keyPress(tree, Qt::Key_Return);
        // QTest has no auto-repeat flag of its own: send the repeats as the system does.
        for (int repeat = 0; repeat < 4; ++repeat) {
            // The last argument marks the event as an auto-repeat, which is how a key held down
            // differs from one pressed again.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString("\r"), true);
            QApplication::sendEvent(tree, &press);
        }
        QTest::keyRelease(tree, Qt::Key_Return);
        // Read after the release, so the check does not depend on whether the press or the release
        // does the toggling.
        EXPECT_NE(tree->isNodeExpanded(node), before);
    }
}

}  // namespace
}  // namespace talvora
