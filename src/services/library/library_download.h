#pragma once

#include <QCoroTask>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "domain/common/immutable_list.h"
#include "domain/quick_responses/download_progress.h"
#include "domain/quick_responses/quick_response_category_data.h"
#include "domain/quick_responses/quick_response_detailed_data.h"
#include "services/api/response_data.h"
#include "services/library/request_retry.h"

namespace talvora {

class ApiService;

/// The three requests of a download: the service's client in the program, stand-ins in tests.
struct LibraryRequests {
    using ListsAnswer = ResponseData<ImmutableList<QuickResponseCategoryData>>;
    using ItemsAnswer = ResponseData<std::optional<ImmutableList<QuickResponseDetailedData>>>;
    using DetailsAnswer = ResponseData<QuickResponseDetailedData>;

    std::function<QCoro::Task<ListsAnswer>()> lists;
    std::function<QCoro::Task<ItemsAnswer>(std::int64_t listId)> items;
    std::function<QCoro::Task<DetailsAnswer>(std::int64_t listId, std::int64_t itemId)> details;

    /// Through `api`, which every request keeps alive until it has ended.
    static LibraryRequests of(std::shared_ptr<ApiService> api);
};

/// The library as a download brought it, not yet published.
struct DownloadedLibrary {
    std::vector<QuickResponseCategoryData> lists;
    /// Items whose details never arrived, even after the retries.
    int missingItems = 0;
};

/// One download of the whole library in three stages: the lists, the items of every list, the
/// details of every item. Requests are tried again by the retry policy; every request issued is
/// waited for. Works on its own copy: nothing is published here.
///
/// A window bounds the requests in flight. Details of later lists go out ahead of their turn
/// whenever it has room, so it never runs dry between lists; their answers are kept and handed
/// to their list when its turn comes, earliest arrival first, as if they had just arrived.
class LibraryDownload {
public:
    struct Options {
        int portionSize = 100;
        /// Requests in flight at most, across the lists of a stage: the service's stream limit.
        int requestWindow = 100;
        /// Details one at a time, each waited for before the next (macOS and iOS).
        bool sequentialDetails = false;
        RetryPolicy retry;
    };
    struct Hooks {
        /// False once the owner is gone: the download then stops at its next check.
        std::function<bool()> alive;
        /// False once a clearing started a new session (or the owner is gone).
        std::function<bool()> sessionCurrent;
        std::function<void(const DownloadProgress&)> onProgress;
        /// Told the text of a list's details failure, for the error log.
        std::function<void(const std::string&)> onDetailsFailure;
    };

    /// Fails with the lists or items failure that outlasted its retries, or with a session
    /// text when the session changed meanwhile.
    static QCoro::Task<DownloadedLibrary> run(LibraryRequests requests, Options options,
                                              Hooks hooks);
};

/// The two texts a download fails with when its session ended: the first while the items are
/// requested, the second at a list's details and before publishing. Both spellings are the
/// system's own.
inline constexpr const char* kSessionNotMachedText = "current session not mached";
inline constexpr const char* kSessionNotMatchedText = "current session not matched";

}  // namespace talvora
