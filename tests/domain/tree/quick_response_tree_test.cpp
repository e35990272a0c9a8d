/*
 * Checks how flat lists of quick responses become a tree and how the path to a single id is found.
 * The tree of rebuildQuickResponseTree is compared with a short text form and with referenceTree,
 * a slow assembly written out step by step. Paths come from getPathToQuickResp and from
 * QuickResponsePaths, which must agree. The two sides follow different links: the tree goes by
 * parentId, while a path goes by the reported parent first. Hand-written cases come first, then
 * random lists checked against the same references.
 */
#include "domain/tree/quick_response_tree.h"

#include <gtest/gtest.h>

#include <map>

#include <algorithm>
#include <random>
#include <vector>

#include "domain/tree/quick_response_paths.h"

using namespace talvora;

namespace {

using Items = std::vector<QuickResponseDetailedData>;

// The sort value falls as the id rises, so a tree ordered by sort would come out reversed and fail
// the comparison.
QuickResponseDetailedData item(std::int64_t id, const char* name,
                               std::optional<std::int64_t> parentId = {}) {
    return QuickResponseDetailedData(
        {.id = id, .name = name, .sort = 100 - id, .parentId = parentId});
}

// No items at all gives absent children, while an empty vector gives a list that is present but
// empty. The tree must treat both alike, so the tests need both.
QuickResponseCategoryData list(std::int64_t id, std::optional<std::string> name,
                               std::optional<Items> items) {
    std::optional<QuickResponseCategoryData::List> children;
    if (items) children = QuickResponseCategoryData::List(*items);
    return QuickResponseCategoryData(
        {.id = id, .name = std::move(name), .children = std::move(children)});
}

// "A<path>[kid, kid]" for an item, "List{item, item}" for a list; "List" when children are absent.
std::string render(const QuickResponseDetailedData& node) {
    std::string text = node.name() + "<" + node.path().value_or("-") + ">";
    if (node.children()) {
        text += "[";
        for (std::size_t i = 0; i < node.children()->size(); ++i)
            text += (i ? ", " : "") + render((*node.children())[i]);
        text += "]";
    }
    return text;
}

std::string render(const QuickResponseTreeData& tree) {
    std::string text;
    for (const auto& category : tree.categories()) {
        if (!text.empty()) text += " | ";
        // A list without a name shows as "-" here, although its items carry "Unknown" in their
        // paths.
        text += category.name().value_or("-");
        if (category.children()) {
            text += "{";
            for (std::size_t i = 0; i < category.children()->size(); ++i)
                text += (i ? ", " : "") + render((*category.children())[i]);
            text += "}";
        }
    }
    return text;
}

// The assembly step by step as written for it: a working pool that every folder rescans.
QuickResponseDetailedData referenceSection(const QuickResponseDetailedData& folder, Items& pool) {
    // The kids leave the pool before any of them is placed, so an item is placed at most once. Of
    // two folders with id 5 the first one visited takes kid 6 and the second finds nothing. Each
    // deeper call either returns at once or shrinks the pool, so the recursion ends even on
    // repeated ids.
    Items kids;
    for (const auto& candidate : pool)
        if (candidate.parentId() == folder.id()) kids.push_back(candidate);
    if (kids.empty()) return folder;
    std::erase_if(pool, [&](const auto& candidate) { return candidate.parentId() == folder.id(); });
    // The folder's path must be set before the call, as it is read here without a check; both
    // callers pass a copy that has it. Folder "B" with path "Sales > A" gives its kids "Sales > A
    // > B".
    const std::string kidsPath = *folder.path() + " > " + folder.name();
    Items placed;
    for (const auto& kid : kids) {
        // The check runs on the pool as earlier siblings left it, so a sibling with a repeated id
        // may find its kids already taken.
        const bool hasKids = std::any_of(pool.begin(), pool.end(),
                                         [&](const auto& c) { return c.parentId() == kid.id(); });
        const auto withPath = kid.copyWith({.path = kidsPath});
        placed.push_back(hasKids ? referenceSection(withPath, pool) : withPath);
    }
    // Sorting comes after placing, so input order, not id order, decides who takes the kids of a
    // repeated id. The stable sort also keeps items with equal ids in input order.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.id() < b.id(); });
    return folder.copyWith({.children = QuickResponseDetailedData::List(placed)});
}

QuickResponseTreeData referenceTree(const std::vector<QuickResponseCategoryData>& lists) {
    std::vector<QuickResponseCategoryData> out;
    for (const auto& l : lists) {
        // Both an absent and an empty children list come out as absent.
        if (!l.children() || l.children()->empty()) {
            out.push_back(l.copyWith({.children = absent}));
            continue;
        }
        Items top, pool;
        // Items without a parentId start the tree and the rest wait in the pool. What no folder
        // claims, such as an item with an unknown parent or a cycle, stays in the pool and is
        // missing from the tree.
        for (const auto& i : *l.children()) (i.parentId() ? pool : top).push_back(i);
        Items placed;
        for (const auto& t : top) {
            const auto withPath = t.copyWith({.path = l.name().value_or("Unknown")});
            placed.push_back(pool.empty() ? withPath : referenceSection(withPath, pool));
        }
        std::stable_sort(placed.begin(), placed.end(),
                         [](const auto& a, const auto& b) { return a.id() < b.id(); });
        out.push_back(l.copyWith({.children = QuickResponseCategoryData::List(placed)}));
    }
    return QuickResponseTreeData(QuickResponseTreeData::List(out));
}

}  // namespace

TEST(QuickResponseTree, AssemblesListsAndPaths) {
    // The paths also cover ids that the tree leaves out. "Lost" names the unknown parent 99 and
    // still gets "Sales", while 99, held by no list, gets an empty path. In the cycle of A (2) and
    // B (3) the walk from 2 goes to 3, meets 2 again and stops, which gives "L > B"; item 4 is its
    // own parent, so its walk stops at once with "L".
    const struct {
        const char* name;
        std::vector<QuickResponseCategoryData> lists;
        const char* tree;
        std::vector<std::pair<std::int64_t, const char*>> paths;
    } cases[] = {
        {"nested folders; C placed after B's subtree emptied the pool",
         {list(1, "Sales", Items{item(7, "A"), item(9, "B", 7), item(3, "D", 9), item(8, "C", 7)})},
         "Sales{A<Sales>[C<Sales > A>, B<Sales > A>[D<Sales > A > B>]]}",
         {{7, "Sales"}, {8, "Sales > A"}, {9, "Sales > A"}, {3, "Sales > A > B"}}},
        {"an item whose parent is not in the list is not placed",
         {list(1, "Sales", Items{item(7, "A"), item(5, "Lost", 99)})},
         "Sales{A<Sales>}",
         {{5, "Sales"}, {99, ""}}},
        {"empty and absent children both come out absent",
         {list(1, "Empty", Items{}), list(2, "None", std::nullopt)},
         "Empty | None",
         {}},
        {"top items ordered by id whatever their sort",
         {list(1, "S", Items{item(30, "c"), item(10, "a"), item(20, "b")})},
         "S{a<S>, b<S>, c<S>}",
         {}},
        {"a list without a name",
         {list(1, std::nullopt, Items{item(1, "F"), item(2, "R", 1)})},
         "-{F<Unknown>[R<Unknown > F>]}",
         {{2, "Unknown > F"}, {1, "Unknown"}}},
        {"the first list holding the id wins; lists without children are skipped",
         {list(1, "NoKids", std::nullopt), list(2, "First", Items{item(4, "x")}),
          list(3, "Second", Items{item(4, "y")})},
         "NoKids | First{x<First>} | Second{y<Second>}",
         {{4, "First"}}},
        {"a cyclic chain is left out of the tree and its walk stops at the repeat",
         {list(1, "L", Items{item(1, "T"), item(2, "A", 3), item(3, "B", 2), item(4, "Self", 4)})},
         "L{T<L>}",
         {{2, "L > B"}, {3, "L > A"}, {4, "L"}, {1, "L"}}},
        {"with a repeated id the first folder visited takes the items",
         {list(1, "L", Items{item(5, "first"), item(5, "second"), item(6, "kid", 5)})},
         "L{first<L>[kid<L > first>], second<L>}",
         {{6, "L > first"}}},
        {"deep chain and siblings at every level",
         {list(1, "L",
               Items{item(4, "d", 3), item(3, "c", 2), item(2, "b", 1), item(1, "a"),
                     item(9, "z", 1), item(0, "y", 2)})},
         "L{a<L>[b<L > a>[y<L > a > b>, c<L > a > b>[d<L > a > b > c>]], z<L > a>]}",
         {{4, "L > a > b > c"}, {0, "L > a > b"}}},
    };
    for (const auto& c : cases) {
        const auto tree = rebuildQuickResponseTree(c.lists);
        EXPECT_EQ(render(tree), c.tree) << c.name;
        EXPECT_EQ(tree, referenceTree(c.lists)) << c.name;
        QuickResponsePaths paths(c.lists);
        // Holds, for each path text, the address of the first path object returned for it.
        // try_emplace leaves an existing entry alone, so a later id with the same path is compared
        // with that first address. In the first case ids 8 and 9 both have "Sales > A" and must
        // share one object.
        std::map<std::string, const std::optional<std::string>*> sharedPaths;
        for (const auto& [id, path] : c.paths) {
            EXPECT_EQ(getPathToQuickResp(c.lists, id), path) << c.name << ", id " << id;
            EXPECT_EQ(paths.pathTo(id), path) << c.name << ", id " << id;
            // Every item with this path gets the very same path object.
            const auto shared = paths.sharedPathTo(id);
            EXPECT_EQ(shared.get(), path) << c.name << ", id " << id;
            EXPECT_EQ(sharedPaths.try_emplace(path, &shared.get()).first->second, &shared.get())
                << c.name << ", id " << id;
        }
    }
}

TEST(QuickResponseTree, PathFollowsTheReportedParentBeforeParentId) {
    // Item 3 has parentId 1 but reports parent 2. Its path goes through 2 and uses the name "Two"
    // from the list, not the reported "Two as reported". The tree places it under 1, with the path
    // "L > One".
    const std::vector<QuickResponseCategoryData> lists{
        list(1, "L",
             Items{item(1, "One"), item(2, "Two"),
                   item(3, "Item", 1).copyWith({.parent = Parent(2, "Two as reported")})})};
    EXPECT_EQ(getPathToQuickResp(lists, 3), "L > Two");
    EXPECT_EQ(QuickResponsePaths(lists).pathTo(3), "L > Two");
    EXPECT_EQ(render(rebuildQuickResponseTree(lists)), "L{One<L>[Item<L > One>], Two<L>}");
}

TEST(QuickResponseTree, MatchesTheStepwiseAssemblyOnRandomLists) {
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937 random(20240611);
    for (int round = 0; round < 300; ++round) {
        std::vector<QuickResponseCategoryData> lists;
        const int listCount = 1 + static_cast<int>(random() % 3);
        for (int l = 0; l < listCount; ++l) {
            const int size = static_cast<int>(random() % 25);
            Items items;
            for (int i = 0; i < size; ++i) {
                // Small id range: repeated ids, orphans and cycles all occur.
                const std::int64_t id = static_cast<std::int64_t>(random() % 30);
                std::optional<std::int64_t> parent;
                // About a quarter of the items have no parent and start the tree. Parents run from
                // 0 to 31 but ids only to 29, so 30 and 31 are parents that no list holds.
                if (random() % 4 != 0) parent = static_cast<std::int64_t>(random() % 32);
                auto entry = item(id, ("n" + std::to_string(id)).c_str(), parent);
                // About one item in six reports a parent that may differ from its parentId. This
                // changes its path but not its place in the tree.
                if (random() % 6 == 0)
                    entry = entry.copyWith(
                        {.parent = Parent(static_cast<std::int64_t>(random() % 30), "p")});
                items.push_back(entry);
            }
            // Some lists lack a name and some lack children, which exercises the "Unknown" path
            // and the skipping of lists.
            lists.push_back(list(
                l,
                random() % 5 ? std::optional<std::string>("L" + std::to_string(l)) : std::nullopt,
                random() % 8 ? std::optional<Items>(items) : std::nullopt));
        }
        const auto tree = rebuildQuickResponseTree(lists);
        ASSERT_EQ(tree, referenceTree(lists)) << "round " << round;
        QuickResponsePaths paths(lists);
        // The ids -1, 30 and 31 are in no list and check the answer for unknown ids. One
        // QuickResponsePaths object answers all 33 ids in turn, so anything it keeps from one
        // answer must not alter a later one.
        for (std::int64_t id = -1; id < 32; ++id) {
            ASSERT_EQ(paths.pathTo(id), getPathToQuickResp(lists, id)) << id;
            ASSERT_EQ(paths.sharedPathTo(id).get(), getPathToQuickResp(lists, id)) << id;
        }
    }
}
