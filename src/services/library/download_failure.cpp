#include "services/library/download_failure.h"

namespace talvora {

DownloadFailureReason DownloadFailureReason::of(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const IncompleteDownloadFailure& incomplete) {
        return {.kind = Kind::Incomplete, .missingItems = incomplete.missingItems()};
    } catch (const HttpFailure& http) {
        if (!http.status()) return {.kind = Kind::NoAnswer};
        return {.kind = Kind::ServiceError, .status = http.status()};
    } catch (...) {
        return {.kind = Kind::BadAnswer};
    }
}

IncompleteDownloadFailure::IncompleteDownloadFailure(int missingItems)
    : PlainFailure("The library came without " + std::to_string(missingItems) + " of its items"),
      _missingItems(missingItems) {}

}  // namespace talvora
