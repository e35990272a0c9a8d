/*
 * Checks the list of search results together with the pane beside it: pointing, clicking, the
 * arrow keys, scrolling and new results. The list and the pane know each other only through the
 * shared ShowItemBloc: a row that becomes current is put there, and the pane then shows it. That
 * takes a turn of the event loop, so tests wait for the pane's name before they click or press
 * Enter. Scrolling back to the top is waited for in the same way.
 */
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include <string>
#include <vector>

#include "app/quick_responses/show_item_bloc.h"
#include "test_support.h"
#include "ui/screens/quick_responses/quick_responses_search_view.h"
#include "ui/screens/quick_responses/show_item_view.h"
#include "views_fixture.h"

namespace talvora {
namespace {

using test::Item;

// `count` results with ids from `firstId` on; names and texts carry the id and `tag`.
std::vector<Item> results(int count, const std::string& tag = "r", int firstId = 1) {
    std::vector<Item> items;
    for (int id = firstId; id < firstId + count; ++id) {
        const std::string n = std::to_string(id);
        items.push_back(Item({.id = id, .name = tag + n, .text = "text of " + tag + n, .path = "Sales > " + tag}));
    }
    return items;
}

// Results on the left and the pane on the right, in a ratio of 3 to 2. With the default results(),
// row n holds id n + 1, so row 1 is "r2".
class SearchResultsTest : public test::DesktopFixture {
protected:
    std::shared_ptr<test::FixedLibrary> library = std::make_shared<test::FixedLibrary>();
    ShowItemBloc showItem;
    QuickResponsesSearchView* view = nullptr;
    ShowItemView* pane = nullptr;

    void SetUp() override {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        view = new QuickResponsesSearchView(library, showItem, desktop);
        pane = new ShowItemView(showItem, desktop);
        layout->addWidget(view, 3);
        layout->addWidget(pane, 2);
        showWith(row, {800, 480});
    }

    QListView* list() const { return view->list(); }
    // The centre is in viewport coordinates, so mouse events made with it go to the viewport and
    // not to the list.
    QPoint centreOf(int row) const { return list()->visualRect(view->resultsModel()->index(row)).center(); }
    QString rowName(int row) const { return view->resultsModel()->index(row).data().toString(); }
    // Empty until the pane has content, so it can be polled before the first item is shown.
    QString paneName() const { return pane->content() ? pane->content()->name()->text() : QString(); }
    int scroll() const { return list()->verticalScrollBar()->value(); }
};

TEST_F(SearchResultsTest, PointingAtAResultShowsItAndAClickCopiesItAtOnce) {
    view->setResults(results(3));
    QTest::mouseMove(list()->viewport(), centreOf(1));
    // Each move is awaited on its own, so that the pane is seen to follow the pointer from row to
    // row; the click then finds r3 already shown.
    ASSERT_TRUE(test::spinUntil([&] { return paneName() == "r2"; }));
    QTest::mouseMove(list()->viewport(), centreOf(2));
    ASSERT_TRUE(test::spinUntil([&] { return paneName() == "r3"; }));

    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, centreOf(2));
    EXPECT_EQ(clipboard->text(), "text of r3");
    EXPECT_TRUE(minimized());
}

TEST_F(SearchResultsTest, ArrowDownMovesThePaneAlongAndEnterCopiesThatResult) {
    view->setResults(results(3));
    list()->setFocus();
    list()->setCurrentIndex(view->resultsModel()->index(0));
    QTest::keyClick(list(), Qt::Key_Down);
    ASSERT_TRUE(test::spinUntil([&] { return paneName() == "r2"; }));
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(clipboard->text(), "text of r2");
    EXPECT_TRUE(minimized());
}

TEST_F(SearchResultsTest, RowsScrollingUnderARestingPointerDoNotTakeTheFocusBack) {
    view->setResults(results(60));
    // Starts at the bottom so that the key below has a long way to scroll, with many rows passing
    // under the pointer, which stays in the middle.
    list()->scrollToBottom();
    QTest::mouseMove(list()->viewport(), list()->viewport()->rect().center());
    const int pointed = list()->currentIndex().row();
    // The row under the pointer became the current one; being past row 10, it is far from the rows
    // that end up there after the scroll.
    ASSERT_GT(pointed, 10);

    QTest::keyClick(list(), Qt::Key_Left);
    ASSERT_TRUE(test::spinUntil([&] { return scroll() == 0; }));
    // Lets events left over from the scroll be handled first, as a late hover would move the
    // current row or the focus only then.
    test::drainEvents();
    EXPECT_TRUE(search->hasFocus());
    EXPECT_EQ(list()->currentIndex().row(), pointed);
}

// A key pressed on a given row and what must follow. backAtTop false means that the scroll
// position is not checked, not that it must stay.
struct KeyCase {
    const char* name;
    int currentRow;
    Qt::Key key;
    bool searchFocused;
    int currentAfter;
    bool backAtTop;
};

class ResultKeysTest : public SearchResultsTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ResultKeysTest, KeysOfTheResultList) {
    const KeyCase& c = GetParam();
    view->setResults(results(60));
    list()->setFocus();
    list()->setCurrentIndex(view->resultsModel()->index(c.currentRow));
    // Brings the row into view, so that for row 55 the list is really scrolled down before the key
    // is pressed.
    list()->scrollTo(list()->currentIndex());
    const int scrolledTo = scroll();

    QTest::keyClick(list(), c.key);

    EXPECT_EQ(search->hasFocus(), c.searchFocused);
    EXPECT_EQ(list()->currentIndex().row(), c.currentAfter);
    if (c.backAtTop) {
        // A list already at the top would pass the next check without having moved.
        ASSERT_GT(scrolledTo, 0);
        EXPECT_TRUE(test::spinUntil([&] { return scroll() == 0; }));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultKeysTest,
    ::testing::Values(KeyCase{"LeftScrollsToTheTopAndGoesToTheSearchField", 55, Qt::Key_Left, true, 55, true},
                      KeyCase{"LeftOnTheFirstRowGoesToTheSearchField", 0, Qt::Key_Left, true, 0, false},
                      KeyCase{"UpOnTheFirstRowGoesToTheSearchField", 0, Qt::Key_Up, true, 0, false},
                      KeyCase{"UpOnAnotherRowMovesUp", 5, Qt::Key_Up, false, 4, false}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Numbers of results before and after a change, and whether the scroll position must survive it.
struct RebuildCase {
    const char* name;
    int before;
    int after;
    bool keepsPlace;
};

class ResultRebuildTest : public SearchResultsTest, public ::testing::WithParamInterface<RebuildCase> {};

TEST_P(ResultRebuildTest, TheListStartsAfreshOnlyWhenTheNumberOfResultsChanges) {
    const RebuildCase& c = GetParam();
    view->setResults(results(c.before, "old"));
    list()->scrollToBottom();
    const int scrolledTo = scroll();
    ASSERT_GT(scrolledTo, 0);

    // The new ids start at 1000, so no result is carried over. 60 replaced by 60 others keeps the
    // place, while 59 or 61 go back to the top: the number decides, not the contents.
    view->setResults(results(c.after, "new", 1000));

    EXPECT_EQ(scroll(), c.keepsPlace ? scrolledTo : 0);
    // The rows themselves are replaced in either case, even where the position is kept.
    EXPECT_EQ(rowName(0), "new1000");
}

INSTANTIATE_TEST_SUITE_P(Cases, ResultRebuildTest,
                         ::testing::Values(RebuildCase{"SameNumberKeepsThePlace", 60, 60, true},
                                           RebuildCase{"OneFewerStartsAtTheTop", 60, 59, false},
                                           RebuildCase{"OneMoreStartsAtTheTop", 60, 61, false}),
                         [](const ::testing::TestParamInfo<RebuildCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SearchResultsTest, NoResultsShowOnlyTheMessage) {
    view->setResults(results(3));
    // The list is filled first, so this checks the change from results to none and not just an
    // empty start.
    view->setResults(std::vector<Item>{});
    EXPECT_FALSE(list()->isVisible());
    EXPECT_TRUE(view->nothingFound()->isVisible());
    EXPECT_EQ(view->nothingFound()->text(), "Nothing was found in the tree for the request");
}

}  // namespace
}  // namespace talvora
