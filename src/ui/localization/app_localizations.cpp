/*
 * Picks the text set for a locale and brings locale names to a common form. A view asks of(),
 * which uses its frame's set or else that of the first supported locale. A name goes through
 * languageCode() before it is compared, in isSupported() as in the lookup; resolve() falls back to
 * the first locale, while load() lets the lookup raise.
 */
#include "ui/localization/app_localizations.h"

#include <algorithm>
#include <cctype>

#include "core/failure.h"
#include "ui/localization/app_localizations_delegate.h"
#include "ui/localization/app_localizations_en.h"
#include "ui/localization/app_localizations_pt.h"
#include "ui/localization/app_localizations_ru.h"
#include "ui/shell/app.h"

namespace talvora {

const AppLocalizations& AppLocalizations::of(const QWidget* view) {
    if (const App* app = App::of(view)) return app->localizations();
    return lookupAppLocalizations(AppLocalizationsDelegate::supportedLocales().front());
}

const AppLocalizations& lookupAppLocalizations(const std::string& locale) {
    // Built on the first call and kept until the program ends, so the references handed out stay
    // valid and are shared.
    static const AppLocalizationsEn en;
    static const AppLocalizationsPt pt;
    static const AppLocalizationsRu ru;
    const std::string code = AppLocalizationsDelegate::languageCode(locale);
    if (code == "en") return en;
    if (code == "pt") return pt;
    if (code == "ru") return ru;
    throw PlainFailure("AppLocalizations.delegate failed to load unsupported locale \"" + locale +
                       "\". The text set supports only \"en\", \"pt\" and \"ru\".");
}

// A code listed here needs its branch in the lookup, or resolve() would accept a locale that
// load() refuses.
const std::vector<std::string>& AppLocalizationsDelegate::supportedLocales() {
    static const std::vector<std::string> locales = {"en", "pt", "ru"};
    return locales;
}

std::string AppLocalizationsDelegate::languageCode(const std::string& locale) {
    // For "pt_BR" the separator is at 2, leaving "pt"; with none, the whole name is kept.
    std::string code = locale.substr(0, locale.find_first_of("_-"));
    // Taking unsigned char keeps tolower defined for bytes above 127.
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return code;
}

bool AppLocalizationsDelegate::isSupported(const std::string& locale) const {
    const auto& supported = supportedLocales();
    return std::find(supported.begin(), supported.end(), languageCode(locale)) != supported.end();
}

const AppLocalizations& AppLocalizationsDelegate::load(const std::string& locale) const {
    return lookupAppLocalizations(locale);
}

std::string AppLocalizationsDelegate::resolve(const std::string& locale) {
    if (AppLocalizationsDelegate().isSupported(locale)) return languageCode(locale);
    return supportedLocales().front();
}

}  // namespace talvora
