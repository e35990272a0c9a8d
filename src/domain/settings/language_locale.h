#pragma once

#include <string>

#include "domain/common/record.h"

namespace talvora {

// A language locale made of the language code only ("en", "pt", "ru").
class LanguageLocale {
public:
    using IsDomainRecord = void;

    explicit LanguageLocale(std::string languageCode);

    const std::string& languageCode() const { return _languageCode; }

    std::size_t hash() const;
    std::string toString() const;
    bool operator==(const LanguageLocale&) const = default;

private:
    std::string _languageCode;
};

}  // namespace talvora
