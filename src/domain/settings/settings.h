#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/common/record.h"
#include "domain/settings/language_locale.h"
#include "domain/settings/theme_mode.h"

namespace talvora {

// The operator's settings: interface language and theme mode.
class Settings {
public:
    using IsDomainRecord = void;

    struct Changes {
        std::optional<LanguageLocale> locale{};
        std::optional<ThemeMode> themeMode{};
    };

    // English with the light theme: before anything is read and when nothing is stored.
    Settings();
    Settings(LanguageLocale locale, ThemeMode themeMode);

    const LanguageLocale& locale() const { return _locale; }
    ThemeMode themeMode() const { return _themeMode; }

    Settings copyWith(const Changes& changes) const;

    // Missing or null members take the defaults; a non-text "locale" or a "themeMode" other
    // than "system", "light", "dark" raises JsonFieldError.
    static Settings fromJson(const nlohmann::json& json);
    // Both keys, always: {"locale": "en", "themeMode": "light"}.
    nlohmann::ordered_json toJson() const;

    std::size_t hash() const;
    std::string toString() const;
    bool operator==(const Settings&) const = default;

private:
    LanguageLocale _locale;
    ThemeMode _themeMode;
};

}  // namespace talvora
