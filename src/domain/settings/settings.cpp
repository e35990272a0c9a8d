/*
 * Turns the settings record into JSON and back, supplying English and the light theme where
 * nothing is stored. Settings hands reading, writing, hashing and text to the field table in
 * describe(), which calls back into LocaleConverter and themeModeFromJson for the two members that
 * are not booleans. Settings are changed by building a new value through copyWith.
 */
#include "domain/settings/settings.h"

#include <utility>

#include "domain/common/described.h"
#include "domain/common/enum_texts.h"

namespace talvora {
namespace {

using enum_texts::Entry;

// One row per enumerator, shared by the text form, the JSON form and the parser, so a new mode
// needs its row here and a larger array size.
constexpr std::array<Entry<ThemeMode>, 3> themeModes{{
    {ThemeMode::system, "system", "system"},
    {ThemeMode::light, "light", "light"},
    {ThemeMode::dark, "dark", "dark"},
}};

}  // namespace

std::string toString(ThemeMode value) {
    return enum_texts::textForm("ThemeMode", themeModes, value);
}

const char* toJsonText(ThemeMode value) { return enum_texts::entryOf(themeModes, value).jsonText; }

ThemeMode themeModeFromJson(const nlohmann::json* value, const char* key) {
    // Handled before the table lookup, so only a value that is present and not null can raise the
    // error below.
    if (!value || value->is_null()) return ThemeMode::light;
    if (const auto mode = enum_texts::fromJson(themeModes, *value)) return *mode;
    throw JsonFieldError(
        key, "unsupported value; supported values: " + enum_texts::supportedTexts(themeModes));
}

LanguageLocale::LanguageLocale(std::string languageCode) : _languageCode(std::move(languageCode)) {}

std::string LanguageLocale::toString() const { return _languageCode; }

LanguageLocale LocaleConverter::fromJson(const nlohmann::json& value) {
    return LanguageLocale(json_reader::asText(value, "locale"));
}

LanguageLocale LocaleConverter::fromMember(const nlohmann::json& object, const char* key) {
    const auto* value = json_reader::present(object, key);
    return value ? fromJson(*value) : LanguageLocale("en");
}

nlohmann::ordered_json LocaleConverter::toJson(const LanguageLocale& locale) {
    return locale.languageCode();
}

// The three booleans come out false through the other constructor's default arguments. These
// defaults match what the readers give for missing members.
Settings::Settings() : Settings(LanguageLocale("en"), ThemeMode::light) {}

Settings::Settings(LanguageLocale locale, ThemeMode themeMode, bool startAtLogin,
                   bool startAtLoginOffered, bool pasteAfterCopy)
    : _locale(std::move(locale)),
      _themeMode(themeMode),
      _startAtLogin(startAtLogin),
      _startAtLoginOffered(startAtLoginOffered),
      _pasteAfterCopy(pasteAfterCopy) {}

Settings Settings::copyWith(const Changes& changes) const {
    return Settings(changes.locale.value_or(_locale), changes.themeMode.value_or(_themeMode),
                    changes.startAtLogin.value_or(_startAtLogin),
                    changes.startAtLoginOffered.value_or(_startAtLoginOffered),
                    changes.pasteAfterCopy.value_or(_pasteAfterCopy));
}

Settings Settings::fromJson(const nlohmann::json& json) { return fields::fromJson<Settings>(json); }

nlohmann::ordered_json Settings::toJson() const { return fields::toJson(*this); }

std::size_t Settings::hash() const { return fields::hash(*this); }

std::string Settings::toString() const { return fields::toString(*this); }

}  // namespace talvora
