#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/common/field_table.h"
#include "domain/common/record.h"
#include "domain/settings/language_locale.h"
#include "domain/settings/locale_converter.h"
#include "domain/settings/theme_mode.h"

namespace talvora {

// The operator's settings: interface language, theme mode, whether the assistant starts with
// the desktop session (and whether that has been offered yet), and whether a copied response is
// pasted into the window the operator came from.
class Settings {
public:
    using IsDomainRecord = void;

    struct Changes {
        std::optional<LanguageLocale> locale{};
        std::optional<ThemeMode> themeMode{};
        std::optional<bool> startAtLogin{};
        std::optional<bool> startAtLoginOffered{};
        std::optional<bool> pasteAfterCopy{};
    };

    // English with the light theme: before anything is read and when nothing is stored.
    Settings();
    Settings(LanguageLocale locale, ThemeMode themeMode, bool startAtLogin = false,
             bool startAtLoginOffered = false, bool pasteAfterCopy = false);

    const LanguageLocale& locale() const { return _locale; }
    ThemeMode themeMode() const { return _themeMode; }
    bool startAtLogin() const { return _startAtLogin; }
    bool startAtLoginOffered() const { return _startAtLoginOffered; }
    bool pasteAfterCopy() const { return _pasteAfterCopy; }

    Settings copyWith(const Changes& changes) const;

    // Missing or null members take the defaults; a non-text "locale", a "themeMode" other
    // than "system", "light", "dark" or a non-boolean "startAtLogin", "startAtLoginOffered" or
    // "pasteAfterCopy" raises JsonFieldError.
    static Settings fromJson(const nlohmann::json& json);
    // "locale" and "themeMode" always; the boolean keys only when true, so that a record
    // without them keeps its stored form: {"locale": "en", "themeMode": "light"}.
    nlohmann::ordered_json toJson() const;

    std::size_t hash() const;
    std::string toString() const;
    bool operator==(const Settings&) const = default;

    static constexpr auto describe() {
        using namespace fields;
        using T = Settings;
        return table(
            "Settings",
            field<&T::_locale>("locale", readWith(&LocaleConverter::fromMember))
                .writtenAs(&LocaleConverter::toJson),
            field<&T::_themeMode>("themeMode", readPresent(&themeModeFromJson)),
            field<&T::_startAtLogin>("startAtLogin", orDefault(false)).omittedWhenDefault(),
            field<&T::_startAtLoginOffered>("startAtLoginOffered", orDefault(false))
                .omittedWhenDefault(),
            field<&T::_pasteAfterCopy>("pasteAfterCopy", orDefault(false)).omittedWhenDefault());
    }

private:
    LanguageLocale _locale;
    ThemeMode _themeMode;
    bool _startAtLogin;
    bool _startAtLoginOffered;
    bool _pasteAfterCopy;
};

}  // namespace talvora
