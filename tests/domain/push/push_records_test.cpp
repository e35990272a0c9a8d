/*
 * Reads pusher events from JSON, spoils them one place at a time, and checks either the records
 * that come back or the field the error names. Two builders produce a well-formed item event, and
 * a sentinel value tells them to leave a type key out. The tests then pin the difference between
 * an element type, which falls back to unsupported, and the meta type, which has to be given.
 * Errors are compared by their path from the root. The last test covers printed text, written
 * JSON, copying and hashing.
 */
#include <gtest/gtest.h>

#include "domain/push/pusher_event_data.h"
#include "domain/json_test_support.h"

using namespace talvora;
using nlohmann::json;
using test::rejectedField;

namespace {

// Builds an event with a single element that carries both a list and an item. The caller supplies
// the element type and the meta so a test can spoil either one; queue is an explicit null, which
// must read as no queue.
json itemEvent(const json& type, const json& meta) {
    json element = {{"quickResponseList", {{"id", 3}, {"name", "Sales"}}},
                    {"quickResponse", {{"id", 11}, {"name", "Hi"}, {"parentId", 7}}}};
    // A discarded type omits the key, while a null type writes "type": null. The tests try both
    // forms, so they have to stay distinct here.
    if (!type.is_discarded()) element["type"] = type;
    // json::array is spelled out so that the one element stays wrapped in an array, whatever
    // nlohmann makes of the nested braces.
    return {{"payload", {{"data", json::array({element})}, {"meta", meta}}}, {"queue", nullptr}};
}

json meta(const json& type) {
    json m = {{"licenseId", 5}, {"messengerType", "telegram"}, {"companyId", 8}, {"userId", "42"}};
    if (!type.is_discarded()) m["type"] = type;
    return m;
}

// Stands for a key that is not there. A discarded value is not part of any JSON document, so it
// cannot be confused with null or another real input.
const json missing = json(json::value_t::discarded);

}  // namespace

TEST(PushEventJson, ReadsAnItemEvent) {
    const auto event =
        QuickResponsePusherEventData::fromJson(itemEvent("create", meta("quickResponse")));
    // ASSERT rather than EXPECT: the next line indexes element 0, which must exist.
    ASSERT_EQ(event.payload().data().size(), 1u);
    const auto& first = event.payload().data()[0];
    EXPECT_EQ(first.type(), QuickResponseEventType::create);
    EXPECT_EQ(first.quickResponseList().id(), 3);
    EXPECT_EQ(first.quickResponse(),
              QuickResponseDetailedData({.id = 11, .name = "Hi", .parentId = 7}));
    EXPECT_EQ(event.payload().meta(), PusherEventMetaData({.type = PusherEventTypes::quickResponse,
                                                           .licenseId = 5,
                                                           .messengerType = "telegram",
                                                           .companyId = 8,
                                                           .userId = "42"}));
    EXPECT_FALSE(event.queue().has_value());
}

TEST(PushEventJson, ElementTypesOutsideTheEnumerationReadAsUnsupported) {
    // The four known names match exactly, so "Create" with a capital is as unknown as "rename".
    // Null, an absent key and a number also give unsupported instead of an error.
    const struct {
        json type;
        QuickResponseEventType expected;
    } cases[] = {
        {"create", QuickResponseEventType::create},
        {"edit", QuickResponseEventType::edit},
        {"destroy", QuickResponseEventType::destroy},
        {"unsupported", QuickResponseEventType::unsupported},
        {"rename", QuickResponseEventType::unsupported},
        {"Create", QuickResponseEventType::unsupported},
        {nullptr, QuickResponseEventType::unsupported},
        {missing, QuickResponseEventType::unsupported},
        {3, QuickResponseEventType::unsupported},
    };
    for (const auto& c : cases) {
        const auto event =
            QuickResponsePusherEventData::fromJson(itemEvent(c.type, meta("quickResponse")));
        EXPECT_EQ(event.payload().data()[0].type(), c.expected) << c.type;
    }
}

// An unknown string is tolerated here as it is for elements, but null or an absent key throws.
TEST(PushEventJson, MetaTypeIsRequiredButMayBeUnknown) {
    EXPECT_EQ(QuickResponsePusherEventData::fromJson(itemEvent("edit", meta("somethingNew")))
                  .payload()
                  .meta()
                  .type(),
              PusherEventTypes::unsupported);
    for (const json& type : {json(nullptr), missing}) {
        try {
            QuickResponsePusherEventData::fromJson(itemEvent("edit", meta(type)));
            // Reached only when nothing was thrown; without it a reader that accepts the input
            // would let the test pass unnoticed.
            ADD_FAILURE() << "meta without type was read";
        } catch (const JsonFieldError& error) {
            EXPECT_EQ(error.field(), "payload.meta.type");
            EXPECT_EQ(error.reason(),
                      "A value must be provided. Supported values: quickResponseList, "
                      "quickResponse, unsupported");
        }
    }
}

TEST(PushEventJson, MalformedEventsFailNamingTheField) {
    const auto read = [](const json& j) { return QuickResponsePusherEventData::fromJson(j); };
    // Takes the event by value, so each case damages its own copy and good stays whole for the
    // next one.
    const auto with = [](json event, const json::json_pointer& at, const json& value) {
        if (value.is_discarded()) {
            // Erasing goes through the parent by key: "/payload/meta" removes "meta" from
            // "/payload", and "/payload" removes it from the root. This form needs an object as
            // parent, which holds for each missing case below.
            event[at.parent_pointer()].erase(at.back());
        } else {
            event[at] = value;
        }
        // Returned as text because rejectedField does its own parsing.
        return event.dump();
    };
    const auto good = itemEvent("create", meta("quickResponse"));
    // Paths join object keys with dots and attach array positions without one, as in
    // payload.data[0].quickResponse.id. A string queue and an empty data array are valid, so those
    // rows expect "<read>".
    const struct {
        const char* pointer;
        json value;
        const char* field;
    } cases[] = {
        {"/payload/meta/userId", 42, "payload.meta.userId"},
        {"/payload/meta/licenseId", "5", "payload.meta.licenseId"},
        {"/payload/meta", missing, "payload.meta"},
        {"/payload/meta", "x", "payload.meta"},
        {"/payload/data", missing, "payload.data"},
        {"/payload/data", json::object(), "payload.data"},
        {"/payload/data/0", 5, "payload.data[0]"},
        {"/payload/data/0/quickResponse", missing, "payload.data[0].quickResponse"},
        {"/payload/data/0/quickResponse/id", "11", "payload.data[0].quickResponse.id"},
        {"/payload/data/0/quickResponseList", json::array(), "payload.data[0].quickResponseList"},
        {"/payload", missing, "payload"},
        {"/payload", nullptr, "payload"},
        {"/queue", 5, "queue"},
        {"/queue", "q", "<read>"},
        {"/payload/data", json::array(), "<read>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rejectedField(read, with(good, json::json_pointer(c.pointer), c.value)), c.field)
            << c.pointer;
    // The root itself is of the wrong kind, so the path has no parts and the field is empty, which
    // still differs from "<read>".
    EXPECT_EQ(rejectedField(read, "[1]"), "");
}

TEST(PushEventJson, ListEventsReadTheirOwnKind) {
    // There is no queue key, and meta holds nothing but its type; the list event must be read all
    // the same.
    const json data = {
        {"payload",
         {{"data", json::array({{{"type", "destroy"}, {"quickResponseList", {{"id", 9}}}},
                                {{"type", "create"}, {"quickResponseList", {{"id", 10}}}}})},
          {"meta", {{"type", "quickResponseList"}}}}}};
    const auto event = QuickResponseListPusherEventData::fromJson(data);
    ASSERT_EQ(event.payload().data().size(), 2u);
    EXPECT_EQ(event.payload().data()[0],
              QuickResponseListEvent(QuickResponseListEventType::destroy,
                                     QuickResponseCategoryData({.id = 9})));
    EXPECT_EQ(
        rejectedField(
            [](const json& j) { return QuickResponseListPusherEventData::fromJson(j); },
            R"({"payload": {"data": [{"type": "edit"}], "meta": {"type": "quickResponseList"}}})"),
        "payload.data[0].quickResponseList");
}

TEST(PushEventRecords, TextFormsAndWrittenJson) {
    EXPECT_EQ(toString(QuickResponseEventType::create), "QuickResponseEventType.create");
    EXPECT_EQ(toString(QuickResponseListEventType::unsupported),
              "QuickResponseListEventType.unsupported");
    EXPECT_EQ(toString(PusherEventTypes::quickResponseList), "PusherEventTypes.quickResponseList");

    // The fields left unset must print as null and be written as null, not dropped.
    const PusherEventMetaData metaData({.type = PusherEventTypes::quickResponse, .userId = "42"});
    EXPECT_EQ(metaData.toString(),
              "PusherEventMetaData(type: PusherEventTypes.quickResponse, licenseId: null, "
              "messengerType: null, "
              "companyId: null, userId: 42)");
    // The keys appear in the same order as in the printed text. A plain nlohmann json would sort
    // them by name, putting companyId first.
    EXPECT_EQ(
        metaData.toJson().dump(),
        R"({"type":"quickResponse","licenseId":null,"messengerType":null,"companyId":null,"userId":"42"})");
    EXPECT_EQ(PusherEventMetaData::fromJson(test::reparsed(metaData.toJson())), metaData);

    const QuickResponseEvent event(QuickResponseEventType::edit,
                                   QuickResponseCategoryData({.id = 3}),
                                   QuickResponseDetailedData({.id = 4}));
    // rfind with position 0 can match only at the very start, so a result of 0 means the text
    // begins with this prefix.
    EXPECT_EQ(event.toString().rfind(
                  "QuickResponseEvent(type: QuickResponseEventType.edit, quickResponseList: ", 0),
              0u);
    EXPECT_EQ(QuickResponseEvent::fromJson(test::reparsed(event.toJson())), event);
    EXPECT_NE(event, event.copyWith({.type = QuickResponseEventType::destroy}));
    // The event read back is a separate object; being equal to the first, it must also have the
    // same hash.
    EXPECT_EQ(event.hash(), QuickResponseEvent::fromJson(test::reparsed(event.toJson())).hash());
}
