#pragma once

#include <QString>

#include <string>

#include "domain/quick_responses/download_progress.h"

namespace talvora {

class AppLocalizations;

// Whether nothing is known yet: all four counters are 0.
bool isEmpty(const DownloadProgress& progress);

// "Initializing" before anything is known, otherwise "Loading... 38 %": the finished lists and
// the share of the list in progress, rounded half away from zero and capped at 100. A total of
// 0 lists with other counters set is shown as 0 %.
QString loadingProgress(const DownloadProgress& progress, const AppLocalizations& texts);

// "Categories 1 of 4\nQuick Responses 5 of 10", the counts in the language's compact form.
QString loadingDetails(const DownloadProgress& progress, const AppLocalizations& texts);

// A count in the short compact decimal form of a language: 999, "1.5K", "1,5 mil", "12 тыс.".
QString compactNumber(long long value, const std::string& localeName);

}  // namespace talvora
