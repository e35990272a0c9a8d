// The field-table walkers on a record made for them: every reading rule, writer and text-form
// projection once.

#include "domain/common/described.h"

#include <gtest/gtest.h>

#include "domain/quick_responses/parent.h"
#include "domain/settings/theme_mode.h"
#include "domain/json_test_support.h"

using namespace talvora;
using nlohmann::json;
using test::rejectedField;
using test::reparsed;

namespace {

// Has a field for each reading rule, so one record can exercise them together. JSON and text
// conversion go through the table from describe.
class Sample {
public:
    // First: the members below that walk the table need its type.
    static constexpr auto describe() {
        using namespace fields;
        // The order here is the order of members in the JSON and in the text form. A required
        // field must be present and not null, orDefault replaces a missing or null value, and
        // optional keeps it as no value. ratio accepts only reals, and theme falls back to light
        // when missing or null but rejects unknown names. shownAs changes the text form alone, so
        // secret is still written to JSON, while omittedWhenDefault drops flag from the JSON when
        // it is false.
        return table(
            "Sample", field<&Sample::_id>("id", required),
            field<&Sample::_name>("name", orDefault("")), field<&Sample::_note>("note", optional),
            field<&Sample::_parent>("parent", optional), field<&Sample::_items>("items", optional),
            field<&Sample::_ratio>("ratio", readWith(&json_reader::optRealOnly)),
            field<&Sample::_theme>("theme", readPresent(&themeModeFromJson)),
            field<&Sample::_secret>("secret", orDefault("")).shownAs(&hidden),
            field<&Sample::_flag>("flag", orDefault(false)).omittedWhenDefault());
    }

    static Sample fromJson(const json& j) { return fields::fromJson<Sample>(j); }
    nlohmann::ordered_json toJson() const { return fields::toJson(*this); }
    std::string toString() const { return fields::toString(*this); }
    // Compares the members directly rather than through the table, so a member missing from the
    // table would make the round trip of full() fail.
    bool operator==(const Sample&) const = default;

    // Gives each member a value that differs from its fallback, so a field lost in writing or
    // reading cannot go unnoticed.
    static Sample full() {
        Sample sample;
        sample._id = 7;
        sample._name = SharedValue<std::string>("Seven");
        sample._note = 3;
        sample._parent = Parent(1, "Folder");
        sample._items = ImmutableList<Parent>{Parent(2, "a"), Parent(3, "b")};
        sample._ratio = 0.5;
        sample._theme = ThemeMode::dark;
        sample._secret = "pin";
        sample._flag = true;
        return sample;
    }

private:
    // Lets the table walkers reach the private members and the private constructor.
    friend struct fields::Access;
    Sample() = default;

    // _id and _flag have no initialiser, so a default-constructed Sample holds indeterminate
    // values in them until they are assigned. full() sets both before returning.
    std::int64_t _id;
    SharedValue<std::string> _name;
    std::optional<std::int64_t> _note;
    std::optional<Parent> _parent;
    std::optional<ImmutableList<Parent>> _items;
    std::optional<double> _ratio;
    ThemeMode _theme;
    std::string _secret;
    bool _flag;
};

}  // namespace

TEST(FieldTable, WritesEveryFieldInTableOrderAndReadsItBack) {
    // The first three inputs give the same text. Missing and null members are treated alike,
    // except for id, which must be there. In the third, the integer 2 is not a real and leaves
    // ratio null, the unknown "extra" is dropped, and id moves to the front although it came last.
    const struct {
        const char* input;
        const char* written;
    } cases[] = {
        {R"({"id": 1})", R"({"id":1,"name":"","note":null,"parent":null,"items":null,"ratio":null,)"
                         R"("theme":"light","secret":""})"},
        {R"({"id": 1, "name": null, "note": null, "parent": null, "items": null, "ratio": null,)"
         R"( "theme": null, "secret": null, "flag": null})",
         R"({"id":1,"name":"","note":null,"parent":null,"items":null,"ratio":null,)"
         R"("theme":"light","secret":""})"},
        {R"({"ratio": 2, "flag": false, "id": 1, "extra": [1]})",
         R"({"id":1,"name":"","note":null,"parent":null,"items":null,"ratio":null,)"
         R"("theme":"light","secret":""})"},
        {R"({"id": 7, "name": "Seven", "note": 3, "parent": {"id": 1, "name": "Folder"},)"
         R"( "items": [{"id": 2, "name": "a"}, {"id": 3, "name": "b"}], "ratio": 0.5,)"
         R"( "theme": "dark", "secret": "pin", "flag": true})",
         R"({"id":7,"name":"Seven","note":3,"parent":{"id":1,"name":"Folder"},)"
         R"("items":[{"id":2,"name":"a"},{"id":3,"name":"b"}],"ratio":0.5,"theme":"dark",)"
         R"("secret":"pin","flag":true})"},
    };
    for (const auto& c : cases) {
        const Sample read = Sample::fromJson(json::parse(c.input));
        EXPECT_EQ(read.toJson().dump(), c.written) << c.input;
        // Reads the record's own output again, which also shows that an omitted flag comes back as
        // false.
        EXPECT_EQ(Sample::fromJson(reparsed(read.toJson())), read) << c.input;
    }
    EXPECT_EQ(Sample::fromJson(reparsed(Sample::full().toJson())), Sample::full());
}

TEST(FieldTable, NamesTheFieldThatDoesNotFit) {
    const auto read = [](const json& j) { return Sample::fromJson(j); };
    // Each row breaks one rule and names the field expected in the report. 1.0 is refused for id
    // although it equals 1, and the number 1 is refused for flag. Errors inside nested records
    // carry the outer path: the second item lacks an id, which gives "items[1].id". An array at
    // the root belongs to no field, so its path is empty.
    const struct {
        const char* json;
        const char* field;
    } cases[] = {
        {R"({"name": "x"})", "id"},
        {R"({"id": null})", "id"},
        {R"({"id": 1.0})", "id"},
        {R"({"id": 1, "name": 2})", "name"},
        {R"({"id": 1, "note": "3"})", "note"},
        {R"({"id": 1, "parent": {"id": 1}})", "parent.name"},
        {R"({"id": 1, "items": [{"id": 1, "name": "a"}, {"name": "b"}]})", "items[1].id"},
        {R"({"id": 1, "theme": "blue"})", "theme"},
        {R"({"id": 1, "flag": 1})", "flag"},
        {"[]", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(rejectedField(read, c.json), c.field) << c.json;
}

TEST(FieldTable, TextFormAndHashFollowTheTable) {
    EXPECT_EQ(Sample::full().toString(),
              "Sample(id: 7, name: Seven, note: 3, parent: Parent(id: 1, name: Folder), "
              "items: [Parent(id: 2, name: a), Parent(id: 3, name: b)], ratio: 0.5, "
              "theme: ThemeMode.dark, secret: <hidden>, flag: true)");
    const Sample bare = Sample::fromJson(json::parse(R"({"id": 1})"));
    // The text form shows what the JSON leaves out: flag appears even when false. An empty name
    // leaves nothing after its colon, missing values print as null, and secret prints as <hidden>
    // even when it is empty, so the text does not tell whether one is set.
    EXPECT_EQ(bare.toString(),
              "Sample(id: 1, name: , note: null, parent: null, items: null, ratio: null, "
              "theme: ThemeMode.light, secret: <hidden>, flag: false)");
    // The two records are built separately, so equal hashes show that the hash depends on field
    // values and not on object identity.
    EXPECT_EQ(fields::hash(Sample::full()),
              fields::hash(Sample::fromJson(reparsed(Sample::full().toJson()))));
    // Unequal records may share a hash in general; this only expects that these two do not.
    EXPECT_NE(fields::hash(Sample::full()), fields::hash(bare));
}
