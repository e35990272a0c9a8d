#pragma once

#include <QString>

#include "app/quick_responses/library_notice.h"

namespace talvora {

class AppLocalizations;

// Why a download failed, as the tail of a sentence: "the service did not answer".
QString downloadFailureReasonText(const DownloadFailureReason& reason,
                                  const AppLocalizations& texts);

// "The library could not be downloaded: the service did not answer."
QString downloadFailedText(const DownloadFailureReason& reason, const AppLocalizations& texts);

// The line above the library for a notice; empty for none.
QString libraryNoticeText(const LibraryNotice& notice, const AppLocalizations& texts);

}  // namespace talvora
