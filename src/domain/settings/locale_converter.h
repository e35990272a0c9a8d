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
    static nlohmann::ordered_json toJson(const LanguageLocale& locale);
};

}  // namespace talvora
