/*
 * Checks how Settings is read from JSON, written back, compared and hashed. On reading, an absent
 * or null member takes its default, while a member of the wrong type or an unknown theme mode is
 * refused with an error that names the field. On writing, locale and themeMode appear even at
 * their defaults, but the three switches appear only when true. Most written records are read back
 * and must equal the record they came from.
 */
#include <gtest/gtest.h>

#include "domain/settings/locale_converter.h"
#include "domain/settings/settings.h"
#include "domain/json_test_support.h"

using namespace talvora;
using nlohmann::json;

TEST(SettingsJson, ReadsWithDefaults) {
    const struct {
        const char* json;
        const char* locale;
        ThemeMode themeMode;
    } cases[] = {
        {"{}", "en", ThemeMode::light},
        {R"({"locale": null, "themeMode": null})", "en", ThemeMode::light},
        {R"({"locale": "pt"})", "pt", ThemeMode::light},
        {R"({"themeMode": "dark"})", "en", ThemeMode::dark},
        {R"({"locale": "ru", "themeMode": "system"})", "ru", ThemeMode::system},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Settings::fromJson(json::parse(c.json)),
                  Settings(LanguageLocale(c.locale), c.themeMode))
            << c.json;
    // Ties the default constructor to the first case, so an empty object and a new record mean the
    // same settings.
    EXPECT_EQ(Settings(), Settings(LanguageLocale("en"), ThemeMode::light));
}

TEST(SettingsJson, RejectsUnreadableMembers) {
    // Each text holds one member of the wrong JSON type, and rejectedField must give that member's
    // name. Numbers and words such as 1 or "yes" are not taken as booleans.
    const auto read = [](const json& j) { return Settings::fromJson(j); };
    EXPECT_EQ(test::rejectedField(read, R"({"locale": 5})"), "locale");
    EXPECT_EQ(test::rejectedField(read, R"({"themeMode": 1})"), "themeMode");
    EXPECT_EQ(test::rejectedField(read, R"({"startAtLogin": "yes"})"), "startAtLogin");
    EXPECT_EQ(test::rejectedField(read, R"({"startAtLoginOffered": 1})"), "startAtLoginOffered");
    EXPECT_EQ(test::rejectedField(read, R"({"pasteAfterCopy": "on"})"), "pasteAfterCopy");
    // "blue" has the right type but is no known mode. It is caught by hand because the reason is
    // checked too: it must list the accepted names, in this order.
    try {
        Settings::fromJson(json::parse(R"({"themeMode": "blue"})"));
        ADD_FAILURE() << "an unknown theme mode was read";
    } catch (const JsonFieldError& error) {
        EXPECT_EQ(error.field(), "themeMode");
        EXPECT_NE(error.reason().find("system, light, dark"), std::string::npos) << error.reason();
    }
}

TEST(SettingsJson, WritesBothKeysAndReadsThemBack) {
    const auto settings = Settings().copyWith({.locale = LanguageLocale("pt")});
    // Comparing the dumped text also fixes the order of the members. In the tests below
    // startAtLogin must follow themeMode, which is not alphabetical order.
    EXPECT_EQ(settings.toJson().dump(), R"({"locale":"pt","themeMode":"light"})");
    EXPECT_EQ(Settings::fromJson(test::reparsed(settings.toJson())), settings);
    EXPECT_EQ(LocaleConverter::fromJson("ru").languageCode(), "ru");
    EXPECT_EQ(LocaleConverter::toJson(LanguageLocale("ru")), "ru");
    // Unlike the JSON, the text form shows the switches even when they are false.
    EXPECT_EQ(settings.toString(),
              "Settings(locale: pt, themeMode: ThemeMode.light, startAtLogin: false, "
              "startAtLoginOffered: false, pasteAfterCopy: false)");
    // The two records differ only in locale, so the locale must take part in the hash.
    EXPECT_NE(settings.hash(), Settings().hash());
}

TEST(SettingsJson, LoginStartIsOffByDefaultAndWrittenOnlyWhenOn) {
    EXPECT_FALSE(Settings().startAtLogin());
    EXPECT_FALSE(Settings().startAtLoginOffered());
    EXPECT_EQ(Settings::fromJson(json::parse(R"({"startAtLogin": null})")), Settings());

    const auto on = Settings().copyWith({.startAtLogin = true, .startAtLoginOffered = true});
    EXPECT_EQ(on.toJson().dump(),
              R"({"locale":"en","themeMode":"light","startAtLogin":true,"startAtLoginOffered":true})");
    EXPECT_EQ(Settings::fromJson(test::reparsed(on.toJson())), on);
    // The two switches are independent: having offered the login start is kept without it being
    // on, and it stays when startAtLogin is turned off again. This record differs from the one
    // above in startAtLogin alone, so both comparison and hash must take that switch in.
    const auto offeredOnly = Settings().copyWith({.startAtLoginOffered = true});
    EXPECT_EQ(offeredOnly.toJson().dump(),
              R"({"locale":"en","themeMode":"light","startAtLoginOffered":true})");
    EXPECT_EQ(Settings::fromJson(test::reparsed(offeredOnly.toJson())), offeredOnly);
    EXPECT_NE(on, offeredOnly);
    EXPECT_NE(on.hash(), offeredOnly.hash());
    // Turning it off again leaves the record as it was before.
    EXPECT_EQ(on.copyWith({.startAtLogin = false}).toJson(), offeredOnly.toJson());
}

TEST(SettingsJson, PasteAfterCopyIsOffByDefaultAndWrittenOnlyWhenOn) {
    EXPECT_FALSE(Settings().pasteAfterCopy());
    const auto on = Settings().copyWith({.pasteAfterCopy = true});
    EXPECT_EQ(on.toJson().dump(), R"({"locale":"en","themeMode":"light","pasteAfterCopy":true})");
    EXPECT_EQ(Settings::fromJson(test::reparsed(on.toJson())), on);
    // Turning the switch off must leave no trace, so the record equals a new one.
    EXPECT_EQ(on.copyWith({.pasteAfterCopy = false}), Settings());
}
