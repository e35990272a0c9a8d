#pragma once

#include <string>
#include <vector>

#include "ui/localization/app_localizations.h"

namespace talvora {

// Where the frame gets the text set of a locale. Holds nothing.
class AppLocalizationsDelegate {
public:
    // In order; the first is the fallback for any other language.
    static const std::vector<std::string>& supportedLocales();

    // The language code of a locale name: "pt_BR", "pt-BR" and "PT" all give "pt".
    static std::string languageCode(const std::string& locale);

    bool isSupported(const std::string& locale) const;
    // Available at once; raises for an unsupported locale, like lookupAppLocalizations.
    const AppLocalizations& load(const std::string& locale) const;
    // A text set once loaded never changes.
    bool shouldReload() const { return false; }

    // The supported locale the frame uses for a requested one: itself, or the first supported.
    static std::string resolve(const std::string& locale);
};

}  // namespace talvora
