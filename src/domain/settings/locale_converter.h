#pragma once

#include <nlohmann/json.hpp>

#include "domain/settings/language_locale.h"

namespace talvora {

// The "locale" member of the settings record: the language code as text.
class LocaleConverter {
public:
    // The text as the language code, with no country or script; raises JsonFieldError when the
    // value is not text.
    static LanguageLocale fromJson(const nlohmann::json& value);
    // The member under key of a JSON object; absent or null reads as English.
    static LanguageLocale fromMember(const nlohmann::json& object, const char* key);
    static nlohmann::ordered_json toJson(const LanguageLocale& locale);
};

}  // namespace talvora
