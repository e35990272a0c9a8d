/*
 * Checks LibrarySnapshotBuilder, which makes a tree and a flat list of items with their paths from
 * the library's lists, and reuses parts of its last build. A builder is first run on the starting
 * lists, so that it has something to reuse, and then on changed ones. Its results must equal those
 * of rebuildQuickResponseTree and getPathToQuickResp, which start from the lists alone. Reuse
 * itself is seen by comparing storage, since equal content would not prove it.
 */
#include "domain/tree/library_snapshot_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "domain/tree/quick_response_tree.h"

using namespace talvora;

namespace {

using Item = QuickResponseDetailedData;
using Lists = LibrarySnapshotBuilder::Lists;

Item item(std::int64_t id, const char* name, std::optional<std::int64_t> parentId = {}) {
    return Item(
        {.id = id, .name = name, .parentId = parentId, .text = std::string("text ") + name});
}

QuickResponseCategoryData list(std::int64_t id, const char* name, std::vector<Item> items) {
    return QuickResponseCategoryData(
        {.id = id, .name = name, .children = QuickResponseCategoryData::List(std::move(items))});
}

// Sales holds a folder; Support holds an id that Sales holds too, so its paths depend on Sales.
Lists library() {
    // A path is looked up by id and the first list holding the id decides. Item 11 in Support
    // therefore gets "Sales > Folder", the path of the item 11 in Sales.
    return {list(1, "Sales", {item(10, "Folder"), item(11, "In folder", 10), item(12, "Top")}),
            list(2, "Support", {item(20, "Hours"), item(11, "Repeated")}),
            list(3, "Other", {item(30, "Alone")})};
}

// What a build from nothing gives: the reference for the incremental builds.
std::vector<std::pair<std::int64_t, std::string>> expectedPaths(const Lists& lists) {
    // The whole library is passed for each item, not just the item's own list, because an earlier
    // list may hold the same id.
    std::vector<std::pair<std::int64_t, std::string>> paths;
    for (const auto& l : lists)
        if (l.children())
            for (const auto& i : *l.children())
                paths.emplace_back(i.id(), getPathToQuickResp(lists, i.id()));
    return paths;
}

std::vector<std::pair<std::int64_t, std::string>> pathsOf(
    const LibrarySnapshotBuilder::Items& items) {
    std::vector<std::pair<std::int64_t, std::string>> paths;
    // An absent path becomes "-", so it cannot pass for an empty one.
    for (const auto& i : *items) paths.emplace_back(i.id(), i.path().value_or("-"));
    return paths;
}

// The lists come in by value, so the caller's lists stay as they were and can still serve as the
// state before the change.
Lists withChildren(Lists lists, std::size_t at, std::vector<Item> items) {
    lists[at] = lists[at].copyWith({.children = QuickResponseCategoryData::List(std::move(items))});
    return lists;
}

struct Change {
    const char* name;
    std::function<Lists(const Lists&)> apply;
};

// After each change the builder that remembers its last build gives exactly what a build from
// nothing gives, and lists that did not change keep their built tree.
TEST(LibrarySnapshotBuilderTest, IncrementalBuildsEqualBuildsFromNothing) {
    // Several changes reach lists that were not edited. Renaming Sales turns the path of item 11
    // in Support into "Renamed > Folder", and removing Sales turns it into "Support", where item
    // 11 has no parent. Reordering keeps Sales ahead of Support, so there the paths stay and only
    // the positions change.
    const std::vector<Change> changes{
        {"a list renamed",
         [](const Lists& l) {
             auto c = l;
             c[0] = c[0].copyWith({.name = "Renamed"});
             return c;
         }},
        {"an item added to the last list",
         [](const Lists& l) {
             return withChildren(l, 2, {item(30, "Alone"), item(31, "New")});
         }},
        {"the list holding the first copy of an id removed",
         [](const Lists& l) {
             return Lists{l[1], l[2]};
         }},
        {"a list appended without children",
         [](const Lists& l) {
             auto c = l;
             c.push_back(QuickResponseCategoryData({.id = 4, .name = "Empty"}));
             return c;
         }},
        {"lists reordered",
         [](const Lists& l) {
             return Lists{l[2], l[0], l[1]};
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        LibrarySnapshotBuilder builder;
        const Lists before = library();
        // The results are dropped; these calls only give the builder a last build to start from. A
        // new builder for each change keeps the cases apart.
        builder.tree(before);
        builder.everyItemWithPath(before);

        const Lists after = change.apply(before);
        const auto tree = builder.tree(after);
        EXPECT_EQ(tree, rebuildQuickResponseTree(after));
        EXPECT_EQ(pathsOf(builder.everyItemWithPath(after)), expectedPaths(after));
    }
}

TEST(LibrarySnapshotBuilderTest, AnUnchangedListKeepsItsBuiltTree) {
    LibrarySnapshotBuilder builder;
    const Lists before = library();
    const auto first = builder.tree(before);
    // Only Support changes, losing item 11. Sales must keep the very storage of its built
    // children, while those of Support are built anew.
    const Lists after = withChildren(before, 1, {item(20, "Hours")});
    const auto second = builder.tree(after);
    ASSERT_TRUE(first.categories()[0].children() && second.categories()[0].children());
    EXPECT_TRUE(
        first.categories()[0].children()->sharesStorageWith(*second.categories()[0].children()));
    EXPECT_FALSE(
        first.categories()[1].children()->sharesStorageWith(*second.categories()[1].children()));

    // After forget nothing is left to reuse, so even the unchanged Sales gets new storage, with
    // equal content.
    builder.forget();
    const auto fresh = builder.tree(after);
    EXPECT_FALSE(
        fresh.categories()[0].children()->sharesStorageWith(*second.categories()[0].children()));
    EXPECT_EQ(fresh, second);
}

TEST(LibrarySnapshotBuilderTest, TheResponsesOfADownloadLeaveOutFoldersThatHoldItems) {
    // Item 10 is the parent of 11 and so drops out. Item 13 stays, since an item counts as a
    // folder by holding items and not by its name.
    const auto responses = LibrarySnapshotBuilder::responsesOf({list(
        1, "Sales", {item(10, "Folder"), item(11, "In folder", 10), item(13, "Empty folder")})});
    EXPECT_EQ(pathsOf(responses), (std::vector<std::pair<std::int64_t, std::string>>{
                                      {11, "Sales > Folder"}, {13, "Sales"}}));
}

}  // namespace
