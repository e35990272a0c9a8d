/*
 * Pins how the quick response records are read, written, compared, copied and printed. Reading is
 * tested by the field that an error names, and writing by exact text or by a trip through JSON and
 * back. Equality and hashing must follow the contents, including the order of child lists, and
 * copyWith must tell a field that was not mentioned from one that is to be cleared. A shared
 * builder gives an item with no field at its default, so that a lost field shows up in a
 * comparison.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "domain/quick_responses/download_progress.h"
#include "domain/quick_responses/parent.h"
#include "domain/quick_responses/quick_response_category_data.h"
#include "domain/quick_responses/quick_response_detailed_data.h"
#include "domain/quick_responses/quick_response_tree_data.h"
#include "domain/json_test_support.h"

using namespace talvora;
using nlohmann::json;
using test::rejectedField;
using test::reparsed;

namespace {

// Each field differs from what an absent key would give: sort is not -1, enableAI is not false,
// and the optional ones are present. A field forgotten in reading or writing therefore makes the
// round trip unequal.
QuickResponseDetailedData fullItem() {
    return QuickResponseDetailedData({
        .id = 9007199254740993,  // 2^53 + 1: not exact as a double
        .name = "Refund",
        .sort = 4,
        .parentId = 70,
        .parent = Parent(70, "Folder"),
        .text = "Привет, price",
        .keywords = "money",
        .enableAI = true,
        .path = "Sales > Folder",
        .children =
            QuickResponseDetailedData::List{QuickResponseDetailedData({.id = 1, .name = "kid"})},
        .parentCategoryId = 3,
    });
}

}  // namespace

TEST(QuickResponseDetailedDataJson, RejectsValuesOfTheWrongKindNamingTheField) {
    const auto read = [](const json& j) { return QuickResponseDetailedData::fromJson(j); };
    // Integers must be written as integers: 12.0 and 1e3 are whole numbers, but nlohmann parses
    // them as floating point and they are refused. 9223372036854775808 is one above the largest
    // signed 64-bit value. Negative ids and unknown keys are accepted. Nested errors carry the
    // whole path, so a bad id in the second child gives children[1].id.
    const struct {
        const char* json;
        const char* field;
    } cases[] = {
        {R"({"id": 1})", "<read>"},
        {R"({"id": -3, "unknownKey": [1, 2]})", "<read>"},
        {R"({"name": "no id"})", "id"},
        {R"({"id": null})", "id"},
        {R"({"id": "12"})", "id"},
        {R"({"id": 12.0})", "id"},
        {R"({"id": 1e3})", "id"},
        {R"({"id": 9223372036854775808})", "id"},
        {R"({"id": 1, "sort": 1.5})", "sort"},
        {R"({"id": 1, "parentId": "7"})", "parentId"},
        {R"({"id": 1, "name": 5})", "name"},
        {R"({"id": 1, "text": ["a"]})", "text"},
        {R"({"id": 1, "enableAI": "true"})", "enableAI"},
        {R"({"id": 1, "enableAI": 1})", "enableAI"},
        {R"({"id": 1, "parent": {"id": 2}})", "parent.name"},
        {R"({"id": 1, "parent": []})", "parent"},
        {R"({"id": 1, "children": {}})", "children"},
        {R"({"id": 1, "children": [{"id": 2}, {"id": "x"}]})", "children[1].id"},
        {R"({"id": 1, "children": [{"id": 2, "children": [5]}]})", "children[0].children[0]"},
        {R"([{"id": 1}])", ""},
    };
    // Each text has to be well-formed JSON, because rejectedField catches only JsonFieldError and
    // a parse error would escape it.
    for (const auto& c : cases) EXPECT_EQ(rejectedField(read, c.json), c.field) << c.json;
}

TEST(QuickResponseDetailedDataJson, NullAndAbsentTakeTheDefaultsAndAreWrittenBack) {
    // name and parent are explicit nulls, while sort and enableAI are simply absent; both ways
    // must end in the same defaults.
    const auto item = QuickResponseDetailedData::fromJson(
        json::parse(R"({"id": 5, "name": null, "parent": null})"));
    EXPECT_EQ(item,
              QuickResponseDetailedData({.id = 5, .name = "", .sort = -1, .enableAI = false}));
    // Fields with a default are written as values ("", -1, false) and empty optional ones as null,
    // so the output has all the keys even though the input had three.
    EXPECT_EQ(
        item.toJson().dump(),
        R"({"id":5,"name":"","sort":-1,"parentId":null,"parent":null,"text":null,"keywords":null,)"
        R"("enableAI":false,"path":null,"children":null,"parentCategoryId":null})");
}

TEST(QuickResponseDetailedDataJson, RoundTripKeepsEveryFieldAndLargeIdsExactly) {
    const auto item = fullItem();
    const auto written = item.toJson();
    // The 23 characters are the opening {"id": (6), the 16 digits and the comma. Looking at the
    // raw text shows the digits themselves: passing through a double would have turned the final 3
    // into a 2.
    EXPECT_EQ(written.dump().substr(0, 23), R"({"id":9007199254740993,)");
    EXPECT_EQ(QuickResponseDetailedData::fromJson(reparsed(written)), item);
}

TEST(QuickResponseCategoryDataJson, EmptyChildrenDifferFromAbsentChildren) {
    // An empty list means the children are known to be none, and null or an absent key means no
    // list was given. The two must stay unequal after reading.
    const auto empty =
        QuickResponseCategoryData::fromJson(json::parse(R"({"id": 3, "children": []})"));
    const auto none = QuickResponseCategoryData::fromJson(json::parse(R"({"id": 3})"));
    ASSERT_TRUE(empty.children().has_value());
    EXPECT_TRUE(empty.children()->empty());
    EXPECT_FALSE(none.children().has_value());
    EXPECT_NE(empty, none);
    EXPECT_EQ(none.toJson().dump(),
              R"({"id":3,"name":null,"sort":null,"permission":null,"children":null})");
}

TEST(QuickResponseCategoryDataJson, ABadItemFailsTheWholeList) {
    const auto read = [](const json& j) { return QuickResponseCategoryData::fromJson(j); };
    // The first child is valid, yet nothing is kept: the error from the second, at index 1,
    // rejects the entire category.
    EXPECT_EQ(rejectedField(read, R"({"id": 3, "children": [{"id": 1}, {"name": "no id"}]})"),
              "children[1].id");
    EXPECT_EQ(rejectedField(read, R"({"id": 3, "sort": "1"})"), "sort");
    EXPECT_EQ(rejectedField(read, R"({"name": "Sales"})"), "id");
    // Nests the full item in a category so that the trip through JSON covers both record types at
    // once.
    const auto list =
        QuickResponseCategoryData({.id = 3,
                                   .name = "Sales",
                                   .sort = 2,
                                   .permission = "all",
                                   .children = QuickResponseCategoryData::List{fullItem()}});
    EXPECT_EQ(QuickResponseCategoryData::fromJson(reparsed(list.toJson())), list);
}

// A null name is refused here, whereas QuickResponseDetailedData turns a null name into an empty
// string.
TEST(ParentJson, BothMembersAreRequired) {
    const auto read = [](const json& j) { return Parent::fromJson(j); };
    EXPECT_EQ(rejectedField(read, R"({"id": 2})"), "name");
    EXPECT_EQ(rejectedField(read, R"({"id": 2, "name": null})"), "name");
    EXPECT_EQ(rejectedField(read, R"({"name": "F"})"), "id");
    EXPECT_EQ(Parent::fromJson(json::parse(R"({"id": 2, "name": "F"})")), Parent(2, "F"));
}

TEST(QuickResponseRecordsEquality, ListsCompareElementByElementInOrder) {
    const auto a = QuickResponseDetailedData({.id = 1, .name = "a"});
    const auto b = QuickResponseDetailedData({.id = 2, .name = "b"});
    const auto ab =
        QuickResponseCategoryData({.id = 9, .children = QuickResponseCategoryData::List{a, b}});
    const auto ba =
        QuickResponseCategoryData({.id = 9, .children = QuickResponseCategoryData::List{b, a}});
    const auto abAgain =
        QuickResponseCategoryData({.id = 9, .children = QuickResponseCategoryData::List{a, b}});
    // Repeats the last child, so a comparison that stopped at the end of the shorter list would
    // wrongly find it equal to ab.
    const auto abb =
        QuickResponseCategoryData({.id = 9, .children = QuickResponseCategoryData::List{a, b, b}});
    EXPECT_NE(ab, ba);
    EXPECT_NE(ab, abb);
    EXPECT_EQ(ab, abAgain);
    EXPECT_EQ(std::hash<QuickResponseCategoryData>{}(ab),
              std::hash<QuickResponseCategoryData>{}(abAgain));
    // Different values may in general share a hash; this pair checks that the order of the
    // children enters into it.
    EXPECT_NE(ab.hash(), ba.hash());

    // The two full items are built separately but are equal, so the set keeps one of them, plus a.
    std::unordered_set<QuickResponseDetailedData> items{fullItem(), fullItem(), a};
    EXPECT_EQ(items.size(), 2u);
    EXPECT_NE(fullItem(), fullItem().copyWith({.children = QuickResponseDetailedData::List{}}));
}

TEST(QuickResponseRecordsCopyWith, KeepsSetsAndClearsOptionalFields) {
    const auto item = fullItem();
    // No field is mentioned, so nothing changes.
    EXPECT_EQ(item.copyWith({}), item);

    // absent and std::nullopt both clear a field, and an empty optional of the field's own type
    // does so further down. Leaving a field out is what keeps it.
    const auto cleared = item.copyWith({.parentId = absent, .parent = std::nullopt});
    EXPECT_FALSE(cleared.parentId().has_value());
    EXPECT_FALSE(cleared.parent().has_value());
    EXPECT_EQ(cleared.text(), item.text());
    EXPECT_EQ(cleared.children(), item.children());

    const auto moved =
        item.copyWith({.name = "Renamed", .parentId = 71, .path = std::optional<std::string>()});
    EXPECT_EQ(moved.name(), "Renamed");
    EXPECT_EQ(moved.parentId(), 71);
    EXPECT_FALSE(moved.path().has_value());
    EXPECT_EQ(moved.id(), item.id());
    // parentId moved to 71 but parent is still the folder with id 70: copyWith changes just the
    // fields it is given and does not bring related ones into line.
    EXPECT_EQ(moved.parent(), item.parent());

    const auto list = QuickResponseCategoryData({.id = 3, .name = "Sales"});
    EXPECT_FALSE(list.copyWith({.name = absent}).name().has_value());
    EXPECT_EQ(list.copyWith({.sort = 4}).name(), "Sales");

    const DownloadProgress progress;
    EXPECT_EQ(progress, DownloadProgress(0, 0, 0, 0));
    // The constructor takes categoriesTotal, categoriesDone, quickResponsesTotal and
    // quickResponsesDone in that order, so the two changed fields land first and last.
    EXPECT_EQ(progress.copyWith({.categoriesTotal = 5, .quickResponsesDone = 2}),
              DownloadProgress(5, 0, 0, 2));
}

TEST(QuickResponseRecordsText, NamesEveryFieldInTableOrder) {
    EXPECT_EQ(Parent(3, "F").toString(), "Parent(id: 3, name: F)");
    // An empty list prints as [] and an absent one as null, so the difference between them
    // survives in the text too.
    EXPECT_EQ(QuickResponseDetailedData(
                  {.id = 5, .name = "A", .children = QuickResponseDetailedData::List{}})
                  .toString(),
              "QuickResponseDetailedData(id: 5, name: A, sort: -1, parentId: null, parent: null, "
              "text: null, "
              "keywords: null, enableAI: false, path: null, children: [], parentCategoryId: null)");
    // Child records and their parent print in full inside the list. An empty name leaves nothing
    // between "name: " and the comma.
    EXPECT_EQ(
        QuickResponseCategoryData(
            {.id = 1,
             .children = QuickResponseCategoryData::List{QuickResponseDetailedData(
                 {.id = 2, .parent = Parent(1, "p")})}})
            .toString(),
        "QuickResponseCategoryData(id: 1, name: null, sort: null, permission: null, children: "
        "[QuickResponseDetailedData(id: 2, name: , sort: -1, parentId: null, parent: Parent(id: 1, "
        "name: p), "
        "text: null, keywords: null, enableAI: false, path: null, children: null, "
        "parentCategoryId: null)])");
    // Four different numbers, so that two swapped fields would show.
    EXPECT_EQ(DownloadProgress(1, 2, 3, 4).toString(),
              "DownloadProgress(categoriesTotal: 1, categoriesDone: 2, quickResponsesTotal: 3, "
              "quickResponsesDone: 4)");
}

TEST(QuickResponseTreeDataJson, WritesTheCategoriesUnderOneKey) {
    const QuickResponseTreeData tree(
        QuickResponseTreeData::List{QuickResponseCategoryData({.id = 1, .name = "S"})});
    EXPECT_EQ(
        tree.toJson().dump(),
        R"({"categories":[{"id":1,"name":"S","sort":null,"permission":null,"children":null}]})");
    // A tree without categories still writes the key, with an empty array rather than null.
    EXPECT_EQ(QuickResponseTreeData().toJson().dump(), R"({"categories":[]})");
    EXPECT_NE(tree, QuickResponseTreeData());
}
