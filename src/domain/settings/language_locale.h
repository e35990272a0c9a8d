#pragma once

#include <string>

#include "domain/common/field_table.h"
#include "domain/common/record.h"

namespace talvora {

// A language locale made of the language code only ("en", "pt", "ru").
class LanguageLocale {
public:
    using IsDomainRecord = void;

    explicit LanguageLocale(std::string languageCode);

    const std::string& languageCode() const { return _languageCode; }

    // The code alone, as it is written: "en".
    std::string toString() const;
    bool operator==(const LanguageLocale&) const = default;

    static constexpr auto describe() {
        return fields::table("LanguageLocale", fields::field<&LanguageLocale::_languageCode>(
                                                   "languageCode", fields::required));
    }

private:
    std::string _languageCode;
};

}  // namespace talvora
