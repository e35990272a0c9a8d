#include "services/library/library_download.h"

#include <algorithm>
#include <optional>

#include "core/failure.h"
#include "core/logger.h"
#include "services/api/api_service.h"
#include "services/library/pending_request.h"

namespace talvora {
namespace {

using Detailed = QuickResponseDetailedData;
using ItemsAnswer = ResponseData<std::optional<ImmutableList<Detailed>>>;
using DetailsAnswer = ResponseData<Detailed>;
template <typename T>
using Pending = library_detail::PendingRequest<T>;

// The download's counters, shared with the handlers that outlive a step of the download.
struct ProgressReporter {
    DownloadProgress current;
    std::function<void(const DownloadProgress&)> onProgress;

    void report(const DownloadProgress::Changes& changes) {
        current = current.copyWith(changes);
        if (onProgress) onProgress(current);
    }
};

// The details that arrived for one list, in order of arrival.
struct Arrivals {
    std::vector<Detailed> items;
    int count = 0;
};

std::string failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown failure";
    }
}

// Waits for requests already issued, `portion` at a time, attaching `handler` to each group
// just before its wait. Every group is waited for; then the first failure, if any, is thrown.
template <typename T>
QCoro::Task<void> loadByPortions(std::vector<Pending<T>>& requests, int portionSize,
                                 std::function<void(const T&)> handler = {}) {
    const std::size_t portion = static_cast<std::size_t>(std::max(1, portionSize));
    for (std::size_t position = 0; position < requests.size();) {
        const std::size_t end = std::min(position + portion, requests.size());
        if (handler) {
            for (std::size_t i = position; i < end; ++i) requests[i].attach(handler);
        }
        for (std::size_t i = position; i < end; ++i) co_await requests[i].finished();
        position = end;
    }
    const Pending<T>* first = nullptr;
    for (const auto& request : requests) {
        if (request.failure() && (!first || request.failureOrder() < first->failureOrder()))
            first = &request;
    }
    if (first) std::rethrow_exception(first->failure());
}

}  // namespace

QCoro::Task<DownloadedLibrary> LibraryDownload::run(std::shared_ptr<ApiService> api,
                                                    Options options, Hooks hooks) {
    auto progress = std::make_shared<ProgressReporter>();
    progress->onProgress = hooks.onProgress;
    const auto checkAlive = [&hooks] {
        if (!hooks.alive()) throw PlainFailure(kSessionNotMatchedText);
    };
    const RetryPolicy retry = options.retry;

    auto listsRequest = [api] { return api->getQuickResponseLists(); };
    const auto listsAnswer =
        co_await withRetries<ResponseData<ImmutableList<QuickResponseCategoryData>>>(listsRequest,
                                                                                     retry);
    checkAlive();
    auto lists =
        std::make_shared<std::vector<QuickResponseCategoryData>>(listsAnswer.data.toVector());

    std::vector<Pending<ItemsAnswer>> itemRequests;
    itemRequests.reserve(lists->size());
    for (std::size_t i = 0; i < lists->size(); ++i) {
        if (!hooks.sessionCurrent()) throw PlainFailure(kSessionNotMachedText);
        const std::int64_t listId = (*lists)[i].id();
        auto request = Pending<ItemsAnswer>::start(
            withRetries<ItemsAnswer>([api, listId] { return api->getQuickResponsesData(listId); },
                                     retry),
            api);
        request.attach([lists, i](const ItemsAnswer& answer) {
            if (answer.data) {
                (*lists)[i] = (*lists)[i].copyWith({.children = *answer.data});
            } else {
                printToLog("The items of list " + std::to_string((*lists)[i].id()) +
                           " came without data; the list is skipped");
            }
        });
        itemRequests.push_back(std::move(request));
    }
    if (hooks.sessionCurrent())
        progress->report({.categoriesTotal = static_cast<int>(lists->size())});

    co_await loadByPortions(itemRequests, options.portionSize);
    checkAlive();

    DownloadedLibrary library;
    for (std::size_t i = 0; i < lists->size(); ++i) {
        if (!hooks.sessionCurrent()) throw PlainFailure(kSessionNotMatchedText);
        const QuickResponseCategoryData list = (*lists)[i];
        if (!list.children()) continue;
        const std::int64_t listId = list.id();

        auto arrivals = std::make_shared<Arrivals>();
        auto onArrival = [hooks, arrivals, progress, listId](const Detailed& item) {
            ++arrivals->count;
            if (hooks.sessionCurrent()) progress->report({.quickResponsesDone = arrivals->count});
            std::optional<std::int64_t> parentId;
            if (item.parent()) parentId = item.parent()->id();
            arrivals->items.push_back(
                item.copyWith({.parentId = parentId, .parentCategoryId = listId}));
        };

        const auto details = [api, listId, retry](std::int64_t itemId) {
            return withRetries<DetailsAnswer>(
                [api, listId, itemId] { return api->getQuickResponseDetailed(listId, itemId); },
                retry);
        };

        const int total = static_cast<int>(list.children()->size());
        const auto reportTotal = [&] {
            if (!hooks.sessionCurrent()) return;
            progress->report({.quickResponsesTotal = total});
            progress->report({.quickResponsesDone = 0});
        };
        if (options.sequentialDetails) {
            reportTotal();
            for (const auto& item : *list.children()) {
                try {
                    auto request = details(item.id());
                    const DetailsAnswer answer = co_await std::move(request);
                    onArrival(answer.data);
                } catch (...) {
                    if (!hooks.alive()) throw;
                    hooks.onDetailsFailure(failureText(std::current_exception()));
                }
            }
            checkAlive();
        } else {
            std::vector<Pending<DetailsAnswer>> detailRequests;
            detailRequests.reserve(list.children()->size());
            for (const auto& item : *list.children()) {
                detailRequests.push_back(Pending<DetailsAnswer>::start(details(item.id()), api));
            }
            reportTotal();
            // Named, not a temporary of the co_await expression: g++ 12 destroys such
            // temporaries twice.
            const std::function<void(const DetailsAnswer&)> everyArrival =
                [onArrival](const DetailsAnswer& answer) { onArrival(answer.data); };
            std::exception_ptr detailsFailure;
            try {
                co_await loadByPortions<DetailsAnswer>(detailRequests, options.portionSize,
                                                       everyArrival);
            } catch (...) {
                detailsFailure = std::current_exception();
            }
            checkAlive();
            if (detailsFailure) hooks.onDetailsFailure(failureText(detailsFailure));
        }

        library.missingItems += total - arrivals->count;
        (*lists)[i] = list.copyWith({.children = QuickResponseDetailedData::List(arrivals->items)});
        if (hooks.sessionCurrent()) progress->report({.categoriesDone = static_cast<int>(i) + 1});
    }

    if (!hooks.sessionCurrent()) throw PlainFailure(kSessionNotMatchedText);
    library.lists = std::move(*lists);
    co_return library;
}

}  // namespace talvora
