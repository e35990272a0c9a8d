#pragma once

#include <exception>
#include <optional>
#include <string>

#include "core/failure.h"

namespace talvora {

/// Why a download of the library did not bring a complete library, in terms the operator can
/// be told.
struct DownloadFailureReason {
    enum class Kind {
        NoAnswer,      ///< no response, or none in time
        ServiceError,  ///< an error status; `status` holds it
        BadAnswer,     ///< an answer that could not be read
        Incomplete,    ///< details of `missingItems` items never arrived
    };
    Kind kind = Kind::NoAnswer;
    std::optional<int> status;
    int missingItems = 0;

    static DownloadFailureReason of(const std::exception_ptr& failure);
    friend bool operator==(const DownloadFailureReason&, const DownloadFailureReason&) = default;
};

/// A download that went through but lacks some items; raised where a partial library must not
/// replace a whole one.
class IncompleteDownloadFailure : public PlainFailure {
public:
    explicit IncompleteDownloadFailure(int missingItems);
    int missingItems() const { return _missingItems; }

private:
    int _missingItems;
};

}  // namespace talvora
