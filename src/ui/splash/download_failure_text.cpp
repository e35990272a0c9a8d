/*
 * Words a failed or partial library download from a reason and a set of translated texts. The
 * first function yields a bare clause; the other two embed it and add the colon, brackets and full
 * stops themselves, so the punctuation lives here and not in the clause.
 */
#include "ui/splash/download_failure_text.h"

#include "ui/localization/app_localizations.h"

namespace talvora {

QString downloadFailureReasonText(const DownloadFailureReason& reason,
                                  const AppLocalizations& texts) {
    using Kind = DownloadFailureReason::Kind;
    switch (reason.kind) {
        case Kind::NoAnswer:
            return texts.serviceDidNotAnswer();
        case Kind::ServiceError:
            // The status is optional and shows as 0 when absent; a status of 503 puts 503 into the
            // text.
            return texts.downloadServiceError().arg(reason.status.value_or(0));
        case Kind::BadAnswer:
            return texts.downloadBadAnswer();
        case Kind::Incomplete:
            return texts.itemsNotDownloaded().arg(reason.missingItems);
    }
    // A kind outside the enumerators reads like a bad answer, so the sentence around it is not
    // left with a gap.
    return texts.downloadBadAnswer();
}

QString downloadFailedText(const DownloadFailureReason& reason, const AppLocalizations& texts) {
    return texts.libraryNotDownloaded() + QStringLiteral(": ") +
           downloadFailureReasonText(reason, texts) + QStringLiteral(".");
}

QString libraryNoticeText(const LibraryNotice& notice, const AppLocalizations& texts) {
    switch (notice.kind) {
        case LibraryNotice::Kind::None:
            return {};
        case LibraryNotice::Kind::Incomplete:
            return texts.libraryIncomplete() + QStringLiteral(" (") +
                   downloadFailureReasonText(notice.reason, texts) + QStringLiteral(").");
        case LibraryNotice::Kind::UpdateFailed:
            // Unlike the incomplete case, the bracket is followed by a semicolon and a second
            // clause, which says that the saved copy is on show.
            return texts.libraryNotUpdated() + QStringLiteral(" (") +
                   downloadFailureReasonText(notice.reason, texts) + QStringLiteral("); ") +
                   texts.savedCopyShown() + QStringLiteral(".");
    }
    return {};
}

}  // namespace talvora
