/*
 * Checks the sign-in request and the token record that answers it: reading, range limits on time
 * stamps, equality, and text forms that leave out passwords and tokens. The token tests start from
 * the same sample JSON and change one member where a failure is wanted, so a reported field can be
 * traced to that change. The request tests build their record through forSignIn, which prepares
 * the input before it is written.
 */
#include <gtest/gtest.h>

#include "domain/auth/auth_request.h"
#include "domain/auth/auth_response_data.h"
#include "domain/auth/time_stamp_to_date_time.h"
#include "domain/json_test_support.h"

using namespace talvora;
using nlohmann::json;
using test::rejectedField;

namespace {

// Builds a fresh object on each call, so a test may alter its copy. Both tokens contain "SECRET",
// the marker that the text-form test searches for.
json tokenJson() {
    return json::parse(
        R"({"cabinetUserId": 42, "accessToken": "acc-SECRET", "accessTokenEndTime": 1700000000,
                           "refreshToken": "ref-SECRET", "refreshTokenEndTime": null, "cabinetUserIsAdmin": true})");
}

}  // namespace

TEST(AuthResponseDataJson, ReadsTheTokenRecord) {
    const auto record = AuthResponseData::fromJson(tokenJson());
    EXPECT_EQ(record.cabinetUserId(), 42);
    EXPECT_EQ(record.accessToken(), "acc-SECRET");
    // The JSON holds seconds and DateTime is built from milliseconds, so 1700000000 becomes
    // 1700000000000.
    EXPECT_EQ(record.accessTokenEndTime(), DateTime(std::chrono::milliseconds(1'700'000'000'000)));
    EXPECT_FALSE(record.refreshTokenEndTime().has_value());
    EXPECT_TRUE(record.cabinetUserIsAdmin());
    EXPECT_EQ(AuthResponseData::fromJson(test::reparsed(record.toJson())), record);
}

TEST(AuthResponseDataJson, RejectsMissingMembersAndBadTimeStamps) {
    const auto read = [](const json& j) { return AuthResponseData::fromJson(j); };
    // "<read>" marks rows that must be accepted. The limit is 8640000000000 seconds, or 100000000
    // days, either side of the epoch, and one second more is rejected. Negative values within it
    // are valid. INT64_MAX times 1000 would overflow 64 bits, so the range has to be checked
    // before scaling to milliseconds.
    const struct {
        const char* key;
        json value;
        const char* field;
    } cases[] = {
        {"accessTokenEndTime", nullptr, "<read>"},
        {"accessTokenEndTime", -86400, "<read>"},
        {"accessTokenEndTime", 8'640'000'000'000, "<read>"},
        {"accessTokenEndTime", 8'640'000'000'001, "accessTokenEndTime"},
        {"accessTokenEndTime", -8'640'000'000'001, "accessTokenEndTime"},
        {"accessTokenEndTime", INT64_MAX, "accessTokenEndTime"},
        {"accessTokenEndTime", 1700000000.5, "accessTokenEndTime"},
        {"refreshTokenEndTime", "1700000000", "refreshTokenEndTime"},
        {"cabinetUserId", "42", "cabinetUserId"},
        {"cabinetUserId", nullptr, "cabinetUserId"},
        {"accessToken", nullptr, "accessToken"},
        {"refreshToken", 5, "refreshToken"},
        {"cabinetUserIsAdmin", nullptr, "cabinetUserIsAdmin"},
    };
    for (const auto& c : cases) {
        auto input = tokenJson();
        input[c.key] = c.value;
        EXPECT_EQ(rejectedField(read, input.dump()), c.field) << c.key << " = " << c.value;
    }
    // Assigning null in the table does not cover a missing key, so the member is erased here. Both
    // cases give no end time.
    auto withoutEnd = tokenJson();
    withoutEnd.erase("accessTokenEndTime");
    EXPECT_FALSE(AuthResponseData::fromJson(withoutEnd).accessTokenEndTime().has_value());
}

TEST(AuthRecordsText, NeverShowsSecrets) {
    const auto record = AuthResponseData::fromJson(tokenJson());
    const auto text = record.toString();
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
    // Without this check, an empty text form would also pass the search for "SECRET".
    EXPECT_NE(text.find("cabinetUserId: 42"), std::string::npos) << text;

    const auto request = AuthRequest::forSignIn("op@example.com", "pass-SECRET");
    EXPECT_EQ(request.toString().find("SECRET"), std::string::npos) << request.toString();
}

TEST(AuthRecordsEquality, ComparesEveryMember) {
    const auto record = AuthResponseData::fromJson(tokenJson());
    EXPECT_EQ(record, AuthResponseData::fromJson(tokenJson()));
    EXPECT_EQ(record.hash(), AuthResponseData::fromJson(tokenJson()).hash());
    EXPECT_NE(record, record.copyWith({.accessToken = "other"}));
    // absent clears the optional member, while a member not named in copyWith keeps its value, as
    // the empty call below shows.
    EXPECT_NE(record, record.copyWith({.accessTokenEndTime = absent}));
    EXPECT_EQ(record, record.copyWith({}));
}

// Spaces and tabs are cut from both ends of the email, and the password is trimmed too. forSignIn
// supplies appId itself, but fromJson has no fallback for it and rejects input without it.
TEST(AuthRequestJson, SignInRequestIsTrimmedAndNamesTheApplication) {
    const auto request = AuthRequest::forSignIn("  op@example.com\t", " pw ");
    EXPECT_EQ(request.toJson().dump(),
              R"({"email":"op@example.com","password":"pw","appId":"webchat"})");
    EXPECT_EQ(AuthRequest::fromJson(test::reparsed(request.toJson())), request);
    EXPECT_EQ(rejectedField([](const json& j) { return AuthRequest::fromJson(j); },
                            R"({"email": "a", "password": "b"})"),
              "appId");
}
