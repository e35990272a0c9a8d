/*
 * Checks that the row under the pointer, the pane beside it and the copied text agree, both in the
 * tree and in the search results. The fixture puts one of the two lists next to the pane, and both
 * work on the same ShowItemBloc: pointing at a row sends its item to the pane, and a click copies
 * the item's text. In between, a test empties the pane or swaps the items for others with the same
 * ids. The second response is the target throughout, so "a2" is expected before a swap and "b2"
 * after it.
 */
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

#include <string>
#include <vector>

#include "app/quick_responses/show_item_bloc.h"
#include "test_support.h"
#include "ui/screens/quick_responses/quick_responses_search_view.h"
#include "ui/screens/quick_responses/show_item_view.h"
#include "ui/screens/quick_responses/tree_body.h"
#include "views_fixture.h"

namespace talvora {
namespace {

using test::Item;
using test::List;

// Three responses; `tag` changes their names and texts but not their ids.
std::vector<Item> responses(const std::string& tag) {
    // The ids stay 1 to 3 for any tag, so code that takes an equal id for an unchanged item would
    // still give "text of a2" where "text of b2" is due. The parent id 9 matches the list the
    // fixture makes.
    std::vector<Item> items;
    for (int id = 1; id <= 3; ++id) {
        const std::string n = tag + std::to_string(id);
        items.push_back(Item({.id = id, .name = n, .text = "text of " + n, .path = "Sales", .parentCategoryId = 9}));
    }
    return items;
}

enum class Where { tree, results };
enum class Since { tabSwitch, otherItems };

struct PointCase {
    const char* name;
    Where where;
    Since since;
};

class PointingTest : public test::DesktopFixture, public ::testing::WithParamInterface<PointCase> {
protected:
    std::shared_ptr<test::FixedLibrary> library = std::make_shared<test::FixedLibrary>();
    ShowItemBloc showItem;
    QAbstractItemView* view = nullptr;
    // Stays null in the tree cases; the fixture and the tests use that to tell the two apart.
    QuickResponsesSearchView* results = nullptr;
    ShowItemView* pane = nullptr;

    void SetUp() override {
        library->setLists({List({.id = 9, .name = "Sales", .children = Item::List(responses("a"))})});
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        if (GetParam().where == Where::tree) {
            auto* tree = new TreeBody(library, showItem, desktop);
            // Activates the list's row so that its responses are open; a row inside a closed
            // parent has no rectangle to point at.
            tree->activateRow(tree->treeModel()->index(0, 0));
            view = tree;
        } else {
            results = new QuickResponsesSearchView(library, showItem, desktop);
            results->setResults(responses("a"));
            view = results->list();
        }
        pane = new ShowItemView(showItem, desktop);
        // The search view wraps its list, so the wrapper goes into the layout, while `view` stays
        // the inner list that gets the mouse.
        layout->addWidget(results ? static_cast<QWidget*>(results) : view, 3);
        layout->addWidget(pane, 2);
        showWith(row, {800, 480});
    }

    // The second response's row: in the tree it sits below its list's row.
    QModelIndex target() const {
        auto* model = view->model();
        // Rows count from 0, so row 1 is the response with id 2.
        return results ? model->index(1, 0) : model->index(1, 0, model->index(0, 0));
    }
    QPoint at(int dy = 0) const { return view->visualRect(target()).center() + QPoint(0, dy); }
    // The pointer comes from the pane onto the row, wherever an earlier test left it.
    void pointAt(int dy = 0) const {
        // Leaving the row first makes the next move a real entry, even if the pointer already
        // rested at that spot.
        QTest::mouseMove(pane, pane->rect().center());
        QTest::mouseMove(view->viewport(), at(dy));
    }
    // An empty pane gives an empty string, so waiting for a name also covers the time before any
    // content exists.
    QString paneName() const { return pane->content() ? pane->content()->name()->text() : QString(); }
};

TEST_P(PointingTest, PointingShowsTheRowAndAClickCopiesWhatThePaneShows) {
    pointAt();
    ASSERT_TRUE(test::spinUntil([&] { return paneName() == "a2"; }));
    ASSERT_EQ(view->currentIndex(), target());

    if (GetParam().since == Since::tabSwitch) {
        // The Neural network tab hides the list and empties the pane; coming back shows it again.
        showItem.add(ShowItemEmptyEvent{});
        view->hide();
        view->show();
    } else if (results) {
        // The pane is emptied before the swap, so a name seen later must come from pointing again.
        showItem.add(ShowItemEmptyEvent{});
        results->setResults(responses("b"));
    } else {
        library->setLists({List({.id = 9, .name = "Sales", .children = Item::List(responses("b"))})});
    }

    // Two pixels lower than before, still on the same row, so the pointer arrives at a new
    // position.
    pointAt(2);
    const QString expected = GetParam().since == Since::tabSwitch ? "a2" : "b2";
    ASSERT_TRUE(test::spinUntil([&] { return paneName() == expected; })) << paneName().toStdString();

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at(2));
    EXPECT_EQ(clipboard->text(), "text of " + expected);
    EXPECT_TRUE(minimized());
}

// A press on the current row, the pointer having rested there through the change, still copies
// the row's own item and never an older one.
TEST_P(PointingTest, AClickWithoutPointingFirstCopiesTheRowAsThePaneThenShowsIt) {
    pointAt();
    ASSERT_TRUE(test::spinUntil([&] { return paneName() == "a2"; }));
    // Only the pane is emptied; the row stays current. The press below lands on the point where
    // the pointer already is, so no new pointing can refresh the item first.
    showItem.add(ShowItemEmptyEvent{});
    if (GetParam().since == Since::otherItems && results) results->setResults(responses("b"));
    if (GetParam().since == Since::otherItems && !results) {
        library->setLists({List({.id = 9, .name = "Sales", .children = Item::List(responses("b"))})});
    }
    const QString expected = GetParam().since == Since::tabSwitch ? "a2" : "b2";

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at());
    // The clipboard is read right after the click, while the pane may follow on a later turn of
    // the loop and is waited for.
    EXPECT_EQ(clipboard->text(), "text of " + expected);
    EXPECT_TRUE(test::spinUntil([&] { return paneName() == expected; })) << paneName().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PointingTest,
    ::testing::Values(PointCase{"TreeAfterTabSwitch", Where::tree, Since::tabSwitch},
                      PointCase{"TreeAfterOtherItems", Where::tree, Since::otherItems},
                      PointCase{"ResultsAfterTabSwitch", Where::results, Since::tabSwitch},
                      PointCase{"ResultsAfterOtherItems", Where::results, Since::otherItems}),
    [](const ::testing::TestParamInfo<PointCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talvora
