/*
 * Applies live changes to a repository loaded from in-memory stores and checks what it publishes:
 * the lists, the tree and the search sequence, and for the table cases also what it writes. Each
 * table case starts from the same two-list library, makes its change, drains the event queue and
 * compares text renderings. The series keeps one repository through a run of changes and compares
 * every state with one built from the current lists. Tree and search sequence are read only after
 * draining.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "domain/tree/quick_response_tree.h"
#include "library_fakes.h"
#include "services/library/quick_response_repository.h"
#include "test_support.h"

namespace talvora::test {
namespace {

using Item = QuickResponseDetailedData;
using List = QuickResponseCategoryData;
// Both the token's user id and the key of the seeded library; the two must match for the
// repository to find it. The tests without a token seed key 0 instead.
constexpr std::int64_t kUser = 77;

// "Sales[A[C,B[D]]];Support[H]": lists and items in tree order; a list without items shows bare.
std::string render(const Item& item) {
    std::string text = item.name();
    // Absent and empty children both render as the bare name, so these texts cannot tell the two
    // apart for an item.
    if (item.children() && !item.children()->empty()) {
        text += "[";
        for (std::size_t i = 0; i < item.children()->size(); ++i) {
            if (i) text += ",";
            text += render((*item.children())[i]);
        }
        text += "]";
    }
    return text;
}

std::string render(const QuickResponseTreeData& tree) {
    std::string text;
    for (const auto& list : tree.categories()) {
        if (!text.empty()) text += ";";
        text += list.name().value_or("?");
        // Differs from an item here: children that are present but empty show as "[]", and only
        // absent children leave the bare list name.
        if (list.children()) {
            text += "[";
            for (std::size_t i = 0; i < list.children()->size(); ++i) {
                if (i) text += ",";
                text += render((*list.children())[i]);
            }
            text += "]";
        }
    }
    return text;
}

// "A:Sales|B:Sales > A|...": the search sequence with paths, in order.
std::string render(const IQuickResponseRepository::Responses& responses) {
    // Keeps a sequence that was never built apart from an empty one, which renders as an empty
    // string.
    if (!responses) return "<absent>";
    std::string text;
    for (const auto& item : *responses) {
        if (!text.empty()) text += "|";
        text += item.name() + ":" + item.path().value_or("-");
    }
    return text;
}

Item item(std::int64_t id, std::string name, std::optional<std::int64_t> parentId = std::nullopt) {
    return Item({.id = id, .name = std::move(name), .parentId = parentId, .text = "about " + std::to_string(id)});
}

// Sales holds A (7) > {B (9) > D (3), C (8)}; Support holds H (20).
std::vector<List> library() {
    // Each list stores its items flat, and depth comes only from parentId: D (3) names B (9),
    // which names A (7). B is stored before C, and the search sequence keeps that order, while the
    // expected tree shows C first.
    return {List({.id = 1, .name = "Sales", .children = Item::List({item(7, "A"), item(9, "B", 7), item(3, "D", 9), item(8, "C", 7)})}),
            List({.id = 2, .name = "Support", .children = Item::List({item(20, "H")})})};
}

// One change with the state expected after it. The name becomes part of the test's name, so it
// must be unique and hold only letters, digits or underscores.
struct LiveChangeCase {
    const char* name;
    std::function<void(IQuickResponseRepository&)> change;
    std::string tree;
    std::string responses;
    // Stands for three things at once: both stores were written, and needsRebuild is set.
    bool written;
};

class LiveChangeTest : public ::testing::TestWithParam<LiveChangeCase> {};

TEST_P(LiveChangeTest, ChangesTheListsAndEverythingBuiltFromThem) {
    const auto& c = GetParam();
    auto treeStore = std::make_shared<MemoryTreeStore>();
    auto responseStore = std::make_shared<MemoryResponseStore>();
    // Seeded directly in the map, not through write, so the write counter does not move.
    treeStore->entries[kUser] = library();
    auto auth = std::make_shared<TokenOnlyAuthorization>(
        AuthResponseData({.cabinetUserId = kUser, .accessToken = "a", .refreshToken = "r"}));
    ServiceLocator registry("nix");
    QuickResponseRepository repository(treeStore, responseStore, auth, BuildSettings::fromBuild(), registry);
    EXPECT_FALSE(await(repository.initFromLocalStorage()));  // lists only: kept, but not "found"
    ASSERT_EQ(render(repository.quickResponsesTree().value()), "Sales[A[C,B[D]]];Support[H]");
    // Taken after loading, so a write made by the load itself would not count as the change's. The
    // response store has no such baseline: in the case that changes nothing, it must not have been
    // written since the start.
    const auto writesBefore = treeStore->writes;

    c.change(repository);
    // The test awaits nothing from the change, so the work it queued has to run here before the
    // tree, the search sequence and the stores are looked at.
    drainEvents();

    EXPECT_EQ(render(repository.quickResponsesTree().value()), c.tree);
    EXPECT_EQ(render(repository.quickResponses().value()), c.responses);
    // Compares only whether a write happened, not how many, so a case with two changes may write
    // once or twice.
    EXPECT_EQ(treeStore->writes > writesBefore, c.written);
    EXPECT_EQ(repository.needsRebuild(), c.written);
    // Both boxes follow a change, so a restart searches what the tree shows.
    EXPECT_EQ(responseStore->writes > 0, c.written);
    // The guard is needed: where nothing changed the search sequence stays absent, and there would
    // be no value to dereference.
    if (c.written) {
        EXPECT_EQ(treeStore->entries[kUser], *repository.quickResponseLists().value());
        EXPECT_EQ(responseStore->entries[kUser], *repository.quickResponses().value());
    }
}

// The sequence of the untouched library in stored order. A path runs from the list name down to
// the direct parent and leaves out the item itself, so D under B under A gives "Sales > A > B".
const std::string kAllResponses = "A:Sales|B:Sales > A|D:Sales > A > B|C:Sales > A|H:Support";

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveChangeTest,
    ::testing::Values(
        LiveChangeCase{"DeletingAFolderLeavesItsItemsSearchableUnderTheListName",
                       [](IQuickResponseRepository& r) { r.destroyQuickResponse(1, 9); },
                       "Sales[A[C]];Support[H]", "A:Sales|D:Sales|C:Sales > A|H:Support", true},
        LiveChangeCase{"AnEditWithANewParentKeepsTheOldPlaceAndTakesNameAndText",
                       [](IQuickResponseRepository& r) {
                           // Names C (8) as parent although D sits under B (9); the expected tree
                           // still has D2 inside B. The renderings do not show the text, which a
                           // separate test below covers.
                           r.editQuickResponse(1, Item({.id = 3, .name = "D2", .parent = Parent(8, "C")}));
                       },
                       "Sales[A[C,B[D2]]];Support[H]",
                       "A:Sales|B:Sales > A|D2:Sales > A > B|C:Sales > A|H:Support", true},
        LiveChangeCase{"ACreatedItemGoesUnderItsParent",
                       [](IQuickResponseRepository& r) {
                           // The parent arrives as an object here, while the seeded items carry a
                           // parentId; on creation it decides the place, giving H[N].
                           r.addQuickResponse(2, Item({.id = 21, .name = "N", .parent = Parent(20, "H")}));
                       },
                       "Sales[A[C,B[D]]];Support[H[N]]", kAllResponses + "|N:Support > H", true},
        LiveChangeCase{"AnItemCreatedTwiceAppearsTwice",
                       [](IQuickResponseRepository& r) {
                           r.addQuickResponse(2, Item({.id = 21, .name = "N"}));
                           // Repeats the same id on purpose of the case: nothing is merged by id,
                           // so the tree and the sequence both gain a second N.
                           r.addQuickResponse(2, Item({.id = 21, .name = "N"}));
                       },
                       "Sales[A[C,B[D]]];Support[H,N,N]", kAllResponses + "|N:Support|N:Support", true},
        LiveChangeCase{"ACreatedListComesLastWithNoItems",
                       [](IQuickResponseRepository& r) { r.addCategory(List({.id = 5, .name = "New"})); },
                       "Sales[A[C,B[D]]];Support[H];New", kAllResponses, true},
        LiveChangeCase{"AChangedListThatIsUnknownIsAdded",
                       [](IQuickResponseRepository& r) { r.editCategory(List({.id = 6, .name = "Added"})); },
                       "Sales[A[C,B[D]]];Support[H];Added", kAllResponses, true},
        LiveChangeCase{"AChangedListTakesNameAndKeepsItsItems",
                       [](IQuickResponseRepository& r) { r.editCategory(List({.id = 2, .name = "Help"})); },
                       "Sales[A[C,B[D]]];Help[H]", "A:Sales|B:Sales > A|D:Sales > A > B|C:Sales > A|H:Help",
                       true},
        LiveChangeCase{"DeletingAnUnknownListStillRebuildsAndWrites",
                       [](IQuickResponseRepository& r) { r.destroyCategory(99); },
                       "Sales[A[C,B[D]]];Support[H]", kAllResponses, true},
        LiveChangeCase{"DeletingAListRemovesItAndItsItems",
                       [](IQuickResponseRepository& r) { r.destroyCategory(1); }, "Support[H]", "H:Support",
                       true},
        LiveChangeCase{"AnItemOfAnUnknownListChangesNothing",
                       [](IQuickResponseRepository& r) {
                           // An unknown list, then an unknown item in an edit and in a deletion.
                           // Unlike deleting an unknown list, none of them triggers a rebuild, so
                           // the search sequence is still absent afterwards.
                           r.addQuickResponse(42, Item({.id = 50, .name = "X"}));
                           r.editQuickResponse(1, Item({.id = 404, .name = "Y"}));
                           r.destroyQuickResponse(2, 404);
                       },
                       "Sales[A[C,B[D]]];Support[H]", "<absent>", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LiveChangeEditTest, AnEditWithoutTextClearsTheText) {
    auto treeStore = std::make_shared<MemoryTreeStore>();
    treeStore->entries[0] = library();
    ServiceLocator registry("nix");
    QuickResponseRepository repository(treeStore, std::make_shared<MemoryResponseStore>(),
                                       std::make_shared<TokenOnlyAuthorization>(), BuildSettings::fromBuild(),
                                       registry);
    await(repository.initFromLocalStorage());

    // The seeded H has the text "about 20". The edit leaves text unset, and that must replace the
    // old value rather than keep it.
    repository.editQuickResponse(2, Item({.id = 20, .name = "H", .enableAI = true}));

    // Read before draining: the lists themselves change within the call. Index 1 is Support, whose
    // only item is H.
    const auto& edited = (*repository.quickResponseLists().value())[1].children()->front();
    EXPECT_FALSE(edited.text());
    EXPECT_TRUE(edited.enableAI());
    // Lets the work queued by the edit finish while the repository and its stores still exist.
    drainEvents();
}

// Later changes reuse what earlier ones built for lists they did not touch; after each change of
// a series, the search sequence and the tree must still be those built from the lists afresh.
TEST(LiveChangeSeriesTest, EveryChangeGivesWhatTheListsGiveWhenBuiltAfresh) {
    auto treeStore = std::make_shared<MemoryTreeStore>();
    treeStore->entries[0] = library();
    ServiceLocator registry("nix");
    QuickResponseRepository repository(treeStore, std::make_shared<MemoryResponseStore>(),
                                       std::make_shared<TokenOnlyAuthorization>(),
                                       BuildSettings::fromBuild(), registry);
    await(repository.initFromLocalStorage());
    // The order matters, as each step acts on the state left by the ones before. Several steps put
    // id 20 into more than one list or take it out again, because a path is looked up by id across
    // all lists.
    const struct {
        const char* change;
        std::function<void(IQuickResponseRepository&)> apply;
    } series[] = {
        {"a response of the second list edited",
         [](auto& r) { r.editQuickResponse(2, Item({.id = 20, .name = "H2"})); }},
        {"a folder renamed",
         [](auto& r) { r.editQuickResponse(1, Item({.id = 7, .name = "A2"})); }},
        {"the second list renamed",
         [](auto& r) { r.editCategory(List({.id = 2, .name = "Help"})); }},
        {"the second list's id created in the first",
         [](auto& r) {
             // Now the first and second lists both hold id 20. The lookup gets only the lists and
             // the id, so both items must carry the same path, even though the second list was not
             // touched.
             r.addQuickResponse(1, Item({.id = 20, .name = "Twin", .parent = Parent(9, "B")}));
         }},
        {"a response of the first list edited",
         [](auto& r) { r.editQuickResponse(1, Item({.id = 3, .name = "D2"})); }},
        {"that id deleted from the first list again",
         [](auto& r) { r.destroyQuickResponse(1, 20); }},
        {"the same id in a list added at the end",
         [](auto& r) {
             // A third list takes id 20 as well. When the second list is deleted later, the path
             // found for this item can change without any change to its own list, so a path kept
             // from before would be stale.
             r.addCategory(
                 List({.id = 3, .name = "Late", .children = Item::List({item(20, "Dup")})}));
         }},
        {"the added list re-sorted",
         [](auto& r) { r.editCategory(List({.id = 3, .name = "Late", .sort = 1})); }},
        {"the first list deleted", [](auto& r) { r.destroyCategory(1); }},
        {"the list holding the id first deleted", [](auto& r) { r.destroyCategory(2); }},
    };
    for (const auto& step : series) {
        step.apply(repository);
        // Draining after each step finishes one rebuild before the next change, so later steps
        // really meet results built earlier.
        drainEvents();
        const auto& lists = *repository.quickResponseLists().value();
        std::vector<Item> afresh;
        for (const auto& list : lists)
            if (list.children())
                for (const auto& child : *list.children())
                    afresh.push_back(
                        child.copyWith({.path = getPathToQuickResp(lists, child.id())}));
        const auto& responses = repository.quickResponses().value();
        ASSERT_TRUE(responses) << step.change;
        // The rendering covers names and paths and makes a mismatch readable; the full comparison
        // below also covers the fields it leaves out.
        EXPECT_EQ(render(responses), render(std::make_shared<const std::vector<Item>>(afresh)))
            << step.change;
        EXPECT_TRUE(*responses == afresh) << step.change;
        EXPECT_EQ(repository.quickResponsesTree().value(), rebuildQuickResponseTree(lists))
            << step.change;
    }
    drainEvents();
}

}  // namespace
}  // namespace talvora::test
