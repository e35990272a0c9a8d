/*
 * Sorts a failed download into a reason by rethrowing the stored exception and letting the catch
 * clauses pick the kind.
 */
#include "services/library/download_failure.h"

namespace talvora {

DownloadFailureReason DownloadFailureReason::of(const std::exception_ptr& failure) {
    try {
        // `failure` must not be null: rethrowing an empty exception_ptr is undefined.
        std::rethrow_exception(failure);
    } catch (const IncompleteDownloadFailure& incomplete) {
        DownloadFailureReason reason;
        reason.kind = Kind::Incomplete;
        reason.missingItems = incomplete.missingItems();
        return reason;
    } catch (const HttpFailure& http) {
        DownloadFailureReason reason;
        // A failure with status 503 gives ServiceError and 503; one without a status gives
        // NoAnswer.
        reason.kind = http.status() ? Kind::ServiceError : Kind::NoAnswer;
        reason.status = http.status();
        return reason;
    } catch (...) {
        DownloadFailureReason reason;
        reason.kind = Kind::BadAnswer;
        return reason;
    }
}

IncompleteDownloadFailure::IncompleteDownloadFailure(int missingItems)
    : PlainFailure("The library came without " + std::to_string(missingItems) + " of its items"),
      _missingItems(missingItems) {}

}  // namespace talvora
