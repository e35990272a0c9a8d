/*
 * Checks the loading line and the detail lines made from a DownloadProgress in three languages,
 * against a table of expected texts. The list being loaded counts for the share of its items that
 * has arrived, so the percentage is (lists done + items done / items total) / lists total, capped
 * at 100.
 */
#include <gtest/gtest.h>

#include <optional>

#include "ui/localization/app_localizations.h"
#include "ui/splash/download_progress_text.h"

namespace talvora {
namespace {

struct ProgressCase {
    const char* locale;
    DownloadProgress progress;  // lists total, lists done, items total, items done
    const char16_t* line;
    std::optional<const char16_t*> details;  // absent: not shown for an empty progress
};

const ProgressCase kCases[] = {
    {"en", {0, 0, 0, 0}, u"Initializing", std::nullopt},
    {"en", {2, 0, 0, 0}, u"Loading... 0 %", u"Categories 0 of 2\nQuick Responses 0 of 0"},
    {"en", {2, 0, 3, 1}, u"Loading... 17 %", u"Categories 0 of 2\nQuick Responses 1 of 3"},
    {"en", {4, 1, 10, 5}, u"Loading... 38 %", u"Categories 1 of 4\nQuick Responses 5 of 10"},
    // A list's last item arrives before the list counts as done: capped, then back to 50.
    {"en", {2, 1, 2, 3}, u"Loading... 100 %", u"Categories 1 of 2\nQuick Responses 3 of 2"},
    {"en", {2, 1, 2, 0}, u"Loading... 50 %", u"Categories 1 of 2\nQuick Responses 0 of 2"},
    {"en", {2, 2, 2, 2}, u"Loading... 100 %", u"Categories 2 of 2\nQuick Responses 2 of 2"},
    // 12.5 rounds away from zero.
    {"en", {8, 1, 0, 0}, u"Loading... 13 %", u"Categories 1 of 8\nQuick Responses 0 of 0"},
    // No lists yet but items: no division by zero.
    {"en", {0, 0, 3, 1}, u"Loading... 0 %", u"Categories 0 of 0\nQuick Responses 1 of 3"},
    {"en", {3, 1, 12345, 1500}, u"Loading... 37 %", u"Categories 1 of 3\nQuick Responses 1.5K of 12K"},
    {"pt", {4, 1, 10, 5}, u"\u0421arregando... 38 %", u"Categorias 1 de 4\nRespostas rápidas 5 de 10"},
    {"pt", {0, 0, 0, 0}, u"Inicializando", std::nullopt},
    {"pt", {3, 1, 12345, 1500}, u"\u0421arregando... 37 %",
     u"Categorias 1 de 3\nRespostas rápidas 1,5\u00A0mil de 12\u00A0mil"},
    {"ru", {4, 1, 10, 5}, u"Загрузка... 38 %", u"Категории 1 из 4\nБыстрые ответы 5 из 10"},
    {"ru", {3, 1, 12345, 1500}, u"Загрузка... 37 %",
     u"Категории 1 из 3\nБыстрые ответы 1,5\u00A0тыс. из 12\u00A0тыс."},
};

TEST(DownloadProgressText, ProgressAndDetailLinesPerLanguage) {
    for (const ProgressCase& c : kCases) {
        // The same progress appears under several languages, so a failure is labelled with both.
        SCOPED_TRACE(std::string(c.locale) + " " + c.progress.toString());
        const AppLocalizations& texts = lookupAppLocalizations(c.locale);
        EXPECT_EQ(loadingProgress(c.progress, texts), QString::fromUtf16(c.line));
        // The table's absent details double as the expected answer of isEmpty.
        EXPECT_EQ(isEmpty(c.progress), !c.details.has_value());
        if (c.details) {
            EXPECT_EQ(loadingDetails(c.progress, texts), QString::fromUtf16(*c.details));
        }
    }
}

}  // namespace
}  // namespace talvora
