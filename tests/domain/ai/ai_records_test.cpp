/*
 * Checks how the AI records are read from JSON and written back: which number kinds are accepted,
 * what unknown or missing values turn into, and which field path is reported when input is
 * rejected. Accepted input goes through fromJson and is compared by getter or by whole record,
 * while rejected input goes through rejectedField, which yields the path of the offending member.
 * Round trips through toJson and reparsed tie the writers to the readers.
 */
#include <gtest/gtest.h>

#include "domain/ai/bot.h"
#include "domain/ai/bot_model.h"
#include "domain/ai/generate_message_request.h"
#include "domain/ai/license_data.h"
#include "domain/json_test_support.h"

using namespace talvora;
using nlohmann::json;
using test::rejectedField;

// The JSON library keeps 1 and 1.0 as different number kinds, and only the real kind is taken
// here. An integer 1 therefore reads as no value, just like a string, a flag, null or an array,
// and none of these raises an error. An exponent makes a number real, so 1e-1 gives 0.1.
TEST(BotModelJson, SamplingValuesCountOnlyAsReals) {
    const struct {
        const char* value;
        std::optional<double> expected;
    } cases[] = {
        {"1.0", 1.0},           {"0.7", 0.7},           {"1e-1", 0.1},
        {"1", std::nullopt},    {"0", std::nullopt},    {"\"1.0\"", std::nullopt},
        {"true", std::nullopt}, {"null", std::nullopt}, {"[1.0]", std::nullopt},
    };
    for (const auto& c : cases) {
        for (const char* key : {"temperature", "topP", "presencePenalty", "frequencyPenalty"}) {
            const auto model = BotModel::fromJson(
                json::parse(std::string(R"({")") + key + R"(": )" + c.value + "}"));
            // The last branch catches any key not named before it, so a key added to the loop
            // needs its own branch or it would be compared with frequencyPenalty.
            const auto& read = std::string(key) == "temperature"       ? model.temperature()
                               : std::string(key) == "topP"            ? model.topP()
                               : std::string(key) == "presencePenalty" ? model.presencePenalty()
                                                                       : model.frequencyPenalty();
            EXPECT_EQ(read, c.expected) << key << ": " << c.value;
        }
    }
}

// -3.7 gives -3, where rounding down would give -4, and 0.2 gives a present 0 rather than no
// value. 9007199254740993 is 2^53 + 1, which a double cannot hold, so integers must not pass
// through one on the way. 1e300 and 2^64 - 1 do not fit a signed 64-bit integer and read as no
// value instead of wrapping.
TEST(BotModelJson, MaxLengthTruncatesRealsTowardZero) {
    const struct {
        const char* value;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"512", 512},
        {"512.9", 512},
        {"-3.7", -3},
        {"0.2", 0},
        {"9007199254740993", 9007199254740993},
        {"1e300", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"\"512\"", std::nullopt},
        {"false", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BotModel::fromJson(json::parse(std::string(R"({"maxLength": )") + c.value + "}"))
                      .maxLength(),
                  c.expected)
            << c.value;
}

// Unlike the number members, a text or flag member of the wrong kind rejects the whole record. A
// wrong root, such as an array, has no member to name and gives an empty path. For defaultModel,
// null and a missing key both mean false, but the number 1 is not taken as true.
TEST(BotModelJson, TextAndFlagMembersMustHaveTheirKind) {
    const auto read = [](const json& j) { return BotModel::fromJson(j); };
    EXPECT_EQ(rejectedField(read, R"({"modelName": 5})"), "modelName");
    EXPECT_EQ(rejectedField(read, R"({"id": 17})"), "id");
    EXPECT_EQ(rejectedField(read, R"({"defaultModel": "yes"})"), "defaultModel");
    EXPECT_EQ(rejectedField(read, R"({"defaultModel": 1})"), "defaultModel");
    EXPECT_EQ(rejectedField(read, "[]"), "");
    EXPECT_FALSE(BotModel::fromJson(json::parse(R"({"defaultModel": null})")).defaultModel());
    EXPECT_FALSE(BotModel::fromJson(json::object()).defaultModel());

    const BotModel model({.id = "m1",
                          .temperature = 1.0,
                          .maxLength = 512,
                          .defaultModel = true,
                          .modelName = "Fast"});
    EXPECT_EQ(BotModel::fromJson(test::reparsed(model.toJson())), model);
    // The ".0" matters: written as a plain 1, the temperature would be read back as no value and
    // the round trip above would fail.
    EXPECT_EQ(model.toJson()["temperature"].dump(), "1.0");
}

// An unknown status code becomes failed, and an unknown, null or missing app type becomes none.
// Such app entries stay in the list, so four inputs give four records in the same order.
TEST(LicenseDataJson, UnknownEnumerationValuesTakeTheirFallback) {
    const auto license = LicenseData::fromJson(json::parse(R"({
        "licenseId": 77, "licenseTo": null, "licenseName": "Main", "meOwner": true,
        "status": {"id": 1, "code": "mystery"},
        "app": [{"name": "Helper", "type": "zelko"}, {"name": null, "type": "fax"}, {"type": null}, {}]})"));
    EXPECT_EQ(license.licenseId(), 77);
    EXPECT_EQ(license.status(), LicenseStatusData(1, LicenseStatus::failed));
    ASSERT_TRUE(license.app().has_value());
    EXPECT_EQ(
        license.app()->toVector(),
        (std::vector<LicenseApp>{
            LicenseApp("Helper", AppType::zelko), LicenseApp(std::nullopt, AppType::none),
            LicenseApp(std::nullopt, AppType::none), LicenseApp(std::nullopt, AppType::none)}));
    EXPECT_EQ(LicenseData::fromJson(test::reparsed(license.toJson())), license);

    const auto empty = LicenseData::fromJson(json::parse(R"({"app": null, "status": null})"));
    // A null app gives no list at all, which differs from a present but empty list.
    EXPECT_FALSE(empty.app().has_value());
    EXPECT_FALSE(empty.status().has_value());
    EXPECT_EQ(LicenseStatusData::fromJson(json::object()).code(), LicenseStatus::failed);

    const auto read = [](const json& j) { return LicenseData::fromJson(j); };
    EXPECT_EQ(rejectedField(read, R"({"licenseId": "77"})"), "licenseId");
    EXPECT_EQ(rejectedField(read, R"({"app": {"type": "zelko"}})"), "app");
    // Paths join nested members with a dot and give list positions from zero, so a bad name in the
    // first app is "app[0].name".
    EXPECT_EQ(rejectedField(read, R"({"app": [{"name": 3}]})"), "app[0].name");
    EXPECT_EQ(rejectedField(read, R"({"status": {"id": 1.5}})"), "status.id");
    EXPECT_EQ(toString(AppType::zelko), "AppType.zelko");
}

TEST(GenerateMessageRequestJson, WritesRealsAsRealsInTableOrder) {
    const GenerateMessageRequest request({.chat = {ChatRequest(ChatRequest::userRole, "Hello")},
                                          .temperature = 1.0,
                                          .maxLength = 512});
    // Comparing the dumped text fixes both member order and number form, which a comparison of
    // JSON objects would not. Members left unset are still written: the three other sampling
    // values as 0.0 and stopSequences as an empty string.
    EXPECT_EQ(
        request.toJson().dump(),
        R"({"chat":[{"role":"user","content":"Hello"}],"temperature":1.0,"topP":0.0,)"
        R"("presencePenalty":0.0,"frequencyPenalty":0.0,"maxLength":512,"stopSequences":""})");
    EXPECT_EQ(GenerateMessageRequest::fromJson(test::reparsed(request.toJson())), request);
    EXPECT_NE(request, request.copyWith({.topP = 0.5}));

    const Bot bot(5, "Helper", {BotModel({.id = "m"})});
    // The first 46 characters end just after the first model's "id" key, so the check covers the
    // bot's own members and the start of the list without repeating the model's fields.
    EXPECT_EQ(bot.toJson().dump().substr(0, 46),
              R"({"licenseId":5,"name":"Helper","models":[{"id")");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(bot.toString().rfind("Bot(licenseId: 5, name: Helper, models: [BotModel(id: m, ", 0),
              0u);
    EXPECT_NE(bot, bot.copyWith({.models = ImmutableList<BotModel>{}}));
}
