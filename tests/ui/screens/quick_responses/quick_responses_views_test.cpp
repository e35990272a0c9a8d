/*
 * Checks that an open tree survives a change of its library, how search results are ordered and
 * copied, and how a bot model is labelled. The tree and the search view are each built on a
 * TreeLibrary and a ShowItemBloc, with no app or fixture around them. The tree gets its data
 * through the repository's tree value, while search results are handed straight to the view. A tap
 * on a result depends on what the bloc holds at that moment, so an item has to reach the bloc
 * before the tap.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "app/quick_responses/show_item_bloc.h"
#include "services/library/i_quick_response_repository.h"
#include "stub_library.h"
#include "test_support.h"
#include "ui/screens/quick_responses/gpt_screen.h"
#include "ui/screens/quick_responses/quick_responses_search_view.h"
#include "ui/screens/quick_responses/tree_body.h"

namespace talvora {
namespace {

using Item = QuickResponseDetailedData;
using List = QuickResponseCategoryData;

// A library whose tree the test sets; every change asks the tree to rebuild.
class TreeLibrary final : public test::StubLibrary {
public:
    // Counts the rebuilds reported as finished; needsRebuild() stays true, so a skipped or doubled
    // rebuild shows up in this number.
    int rebuildsDone = 0;
    void setRebuildDone() override { ++rebuildsDone; }
    bool isInitialized() const override { return true; }
    bool needsRebuild() const override { return true; }
};

// Builds list 1 > folder 2 > response 3. The ids do not depend on the name, so two calls with
// different names amount to a rename of the folder. The name is also the response's path, so a
// rename has to reach its subtitle too.
QuickResponseTreeData library(const std::string& folderName) {
    const std::string path = folderName;
    Item response({.id = 3, .name = "Greeting", .parentId = 2, .text = "Hello!", .path = path,
                   .parentCategoryId = 1});
    Item folder({.id = 2, .name = folderName, .path = "", .children = Item::List({response}),
                 .parentCategoryId = 1});
    return QuickResponseTreeData(QuickResponseTreeData::List(
        {List({.id = 1, .name = "Sales", .children = List::List({folder})})}));
}

TEST(TreeBodyTest, LiveRenameKeepsExpandedNodesAndUpdatesTitles) {
    auto repository = std::make_shared<TreeLibrary>();
    repository->quickResponsesTree().set(library("Welcome"));
    ShowItemBloc showItem;
    TreeBody tree(repository, showItem);
    tree.resize(400, 400);
    tree.show();

    const QModelIndex list = tree.treeModel()->index(0, 0);
    tree.activateRow(list);
    const QModelIndex folder = tree.treeModel()->index(0, 0, list);
    tree.activateRow(folder);
    ASSERT_TRUE(tree.isExpanded(folder));
    EXPECT_EQ(tree.currentLevel(), 1);

    repository->quickResponsesTree().set(library("Farewell"));

    // A plain QModelIndex must not be kept across a change of the model, so the rows are looked up
    // again.
    const QModelIndex listAfter = tree.treeModel()->index(0, 0);
    const QModelIndex folderAfter = tree.treeModel()->index(0, 0, listAfter);
    const QModelIndex response = tree.treeModel()->index(0, 0, folderAfter);
    EXPECT_TRUE(tree.isExpanded(listAfter));
    EXPECT_TRUE(tree.isExpanded(folderAfter));
    EXPECT_EQ(folderAfter.data().toString(), "Farewell");
    EXPECT_EQ(response.data(TreeModel::SubtitleRole).toString(), "Farewell");
    // The first set() ran before the tree was built, so the rename accounts for the single
    // rebuild.
    EXPECT_EQ(repository->rebuildsDone, 1);

    // A response row copies its text.
    QGuiApplication::clipboard()->clear();
    tree.activateRow(response);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Hello!");
}

TEST(SearchViewTest, ResultsSortedByIdAndOnlyTheShownItemIsCopied) {
    auto repository = std::make_shared<TreeLibrary>();
    ShowItemBloc showItem;
    QuickResponsesSearchView view(repository, showItem);
    view.resize(400, 400);
    view.show();
    view.setResults({Item({.id = 42, .name = "c", .text = "forty-two"}),
                     Item({.id = 7, .name = "a", .text = "seven", .path = "Sales/Hi"}),
                     Item({.id = 19, .name = "b", .text = "nineteen"})});

    auto* model = view.resultsModel();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(0).data(SearchResultsModel::LeadingRole).toString(), "7");
    EXPECT_EQ(model->index(1).data(SearchResultsModel::LeadingRole).toString(), "19");
    EXPECT_EQ(model->index(2).data(SearchResultsModel::LeadingRole).toString(), "42");
    EXPECT_EQ(model->index(0).data(SearchResultsModel::SubtitleRole).toString(), "Sales/Hi");
    EXPECT_EQ(model->index(1).data(SearchResultsModel::SubtitleRole).toString(), "");

    // A marker text: finding it again after a tap proves that nothing was copied.
    QGuiApplication::clipboard()->setText("untouched");
    struct Case {
        int shownRow;  // the row given the focus first; -1 for none
        int tappedRow;
        QString clipboard;
    };
    // The cases run in order on one view, bloc and clipboard. With row 1 (id 19) shown, a tap on
    // row 0 (id 7) leaves the marker, and a tap on row 1 then copies "nineteen".
    const Case cases[] = {
        {-1, 0, "untouched"},
        {1, 0, "untouched"},
        {1, 1, "nineteen"},
        {2, 2, "forty-two"},
    };
    for (const Case& c : cases) {
        if (c.shownRow >= 0) {
            view.list()->setCurrentIndex(model->index(c.shownRow));
            // The item reaches the bloc through the event loop, and currentItem() is empty until
            // one does.
            ASSERT_TRUE(test::spinUntil([&] {
                return showItem.currentItem() &&
                       showItem.currentItem()->id() == model->itemAt(c.shownRow).id();
            }));
        }
        view.onTap(c.tappedRow);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard) << "tapped row " << c.tappedRow;
    }
}

TEST(GptScreenTest, DefaultModelCarriesTheMarkAfterTwoSpaces) {
    const BotModel plain({.id = "a", .modelName = "Fast"});
    const BotModel preferred({.id = "b", .defaultModel = true, .modelName = "Smart"});
    EXPECT_EQ(modelLabel(plain, "Default"), "Fast ");
    EXPECT_EQ(modelLabel(preferred, "Default"), "Smart  (Default)");
}

}  // namespace
}  // namespace talvora
