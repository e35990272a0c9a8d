#include "domain/settings/settings.h"

#include <utility>

#include "domain/common/enum_texts.h"
#include "domain/common/hash_builder.h"
#include "domain/common/json_reader.h"
#include "domain/common/text_form.h"
#include "domain/settings/locale_converter.h"

namespace talvora {
namespace {

using enum_texts::Entry;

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
    if (!value || value->is_null()) return ThemeMode::light;
    if (const auto mode = enum_texts::fromJson(themeModes, *value)) return *mode;
    throw JsonFieldError(
        key, "unsupported value; supported values: " + enum_texts::supportedTexts(themeModes));
}

LanguageLocale::LanguageLocale(std::string languageCode) : _languageCode(std::move(languageCode)) {}

std::size_t LanguageLocale::hash() const {
    return HashBuilder("LanguageLocale").add(_languageCode).value();
}

std::string LanguageLocale::toString() const { return _languageCode; }

LanguageLocale LocaleConverter::fromJson(const nlohmann::json& value) {
    return LanguageLocale(json_reader::asText(value, "locale"));
}

nlohmann::ordered_json LocaleConverter::toJson(const LanguageLocale& locale) {
    return locale.languageCode();
}

Settings::Settings() : Settings(LanguageLocale("en"), ThemeMode::light) {}

Settings::Settings(LanguageLocale locale, ThemeMode themeMode, bool startAtLogin,
                   bool startAtLoginOffered)
    : _locale(std::move(locale)),
      _themeMode(themeMode),
      _startAtLogin(startAtLogin),
      _startAtLoginOffered(startAtLoginOffered) {}

Settings Settings::copyWith(const Changes& changes) const {
    return Settings(changes.locale.value_or(_locale), changes.themeMode.value_or(_themeMode),
                    changes.startAtLogin.value_or(_startAtLogin),
                    changes.startAtLoginOffered.value_or(_startAtLoginOffered));
}

Settings Settings::fromJson(const nlohmann::json& json) {
    using namespace json_reader;
    requireObject(json, "Settings");
    const Json* locale = present(json, "locale");
    return Settings(locale ? LocaleConverter::fromJson(*locale) : LanguageLocale("en"),
                    themeModeFromJson(present(json, "themeMode"), "themeMode"),
                    optBool(json, "startAtLogin").value_or(false),
                    optBool(json, "startAtLoginOffered").value_or(false));
}

nlohmann::ordered_json Settings::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["locale"] = LocaleConverter::toJson(_locale);
    json["themeMode"] = toJsonText(_themeMode);
    if (_startAtLogin) json["startAtLogin"] = true;
    if (_startAtLoginOffered) json["startAtLoginOffered"] = true;
    return json;
}

std::size_t Settings::hash() const {
    return HashBuilder("Settings")
        .add(_locale)
        .add(_themeMode)
        .add(_startAtLogin)
        .add(_startAtLoginOffered)
        .value();
}

std::string Settings::toString() const {
    return text_form::Builder("Settings")
        .field("locale", _locale)
        .field("themeMode", _themeMode)
        .field("startAtLogin", _startAtLogin)
        .field("startAtLoginOffered", _startAtLoginOffered)
        .str();
}

}  // namespace talvora
