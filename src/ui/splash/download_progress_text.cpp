/*
 * Formats download progress for display: a rounded percentage on one line, and the category and
 * item counts on two more. The counts go through a compact number format that follows the language
 * of the texts.
 */
#include "ui/splash/download_progress_text.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <cmath>
#include <map>

#include "ui/localization/app_localizations.h"

namespace talvora {

// Progress equal to a default-built value counts as not started, and loadingProgress then shows
// the initializing text instead of 0 %.
bool isEmpty(const DownloadProgress& progress) { return progress == DownloadProgress(); }

QString loadingProgress(const DownloadProgress& progress, const AppLocalizations& texts) {
    if (isEmpty(progress)) return texts.initializing();
    double percentage = 0;
    // Guards the division; without a category total the percentage stays 0.
    if (progress.categoriesTotal() > 0) {
        const double categories = progress.categoriesTotal();
        // Items fill the share of one category. With 2 of 4 categories and 5 of 10 items done, the
        // categories give 50, the items 0.5 * 0.25 * 100 = 12.5, and the sum 62.5 is shown as 63.
        const double itemShare =
            progress.quickResponsesTotal() == 0
                ? 0.0
                : static_cast<double>(progress.quickResponsesDone()) / progress.quickResponsesTotal() *
                      (1.0 / categories) * 100.0;
        percentage = progress.categoriesDone() / categories * 100.0 + itemShare;
    }
    // With 4 of 4 categories and 10 of 10 items still counted, the sum would be 125.
    if (percentage > 100) percentage = 100;
    const long long shown = std::llround(percentage);
    return texts.loadingLabel() + QStringLiteral("... ") + QString::number(shown) + QStringLiteral(" %");
}

QString loadingDetails(const DownloadProgress& progress, const AppLocalizations& texts) {
    const std::string locale = texts.localeName();
    // Joined to the numbers without added spaces, so any spacing has to be in the text itself.
    const QString of = texts.countOf();
    return texts.categoriesLabel() + ' ' + compactNumber(progress.categoriesDone(), locale) + of +
           compactNumber(progress.categoriesTotal(), locale) + '\n' + texts.quickResponsesLabel() + ' ' +
           compactNumber(progress.quickResponsesDone(), locale) + of +
           compactNumber(progress.quickResponsesTotal(), locale);
}

// Shortens large numbers in the manner of the language: in English 999 stays 999 and 1500 becomes
// 1.5K.
QString compactNumber(long long value, const std::string& localeName) {
    // The progress view redraws on every arrived item; one formatter per language will do.
    static std::map<std::string, icu::number::LocalizedNumberFormatter> formatters;
    auto found = formatters.find(localeName);
    if (found == formatters.end()) {
        found = formatters
                    .emplace(localeName, icu::number::NumberFormatter::withLocale(icu::Locale(localeName.c_str()))
                                             .notation(icu::number::Notation::compactShort()))
                    .first;
    }
    // One status serves both calls: ICU functions do nothing once it holds a failure, so a single
    // check afterwards covers them. On failure the plain digits are returned.
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = found->second.formatInt(value, status).toString(status);
    if (U_FAILURE(status)) return QString::number(value);
    // Both string types hold UTF-16, so the buffer is copied as it is, with no conversion.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace talvora
