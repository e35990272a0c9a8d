/*
 * Fetches the lists, then wraps each further request in a pending one that a shared window sends
 * while the coroutine waits for them in portions. Handlers attached to those requests write the
 * answers into the shared lists or into the arrivals of one list, and report progress. The
 * window's source changes from items to details when the first list with children gets its turn;
 * sequential mode sends details without the window. Checks of the owner and the session between
 * the waits decide whether the run goes on, and the caller gets a library only at the very end.
 */
#include "services/library/library_download.h"

#include <algorithm>
#include <optional>

#include "core/failure.h"
#include "core/logger.h"
#include "services/api/api_service.h"
#include "services/library/pending_request.h"
#include "services/library/request_window.h"

namespace talvora {
namespace {

using Detailed = QuickResponseDetailedData;
using ListsAnswer = LibraryRequests::ListsAnswer;
using ItemsAnswer = LibraryRequests::ItemsAnswer;
using DetailsAnswer = LibraryRequests::DetailsAnswer;
template <typename T>
using Pending = library_detail::PendingRequest<T>;
using library_detail::RequestWindow;
using Lists = std::vector<QuickResponseCategoryData>;

// The download's counters, shared with the handlers that outlive a step of the download.
struct ProgressReporter {
    DownloadProgress current;
    std::function<void(const DownloadProgress&)> onProgress;

    // Changes only the counters named in `changes` and passes on the whole state. The callback is
    // optional, and calling an empty std::function would throw.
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

// The closure holds a copy that stands for the same request: sending it also ends the one the
// download waits for.
template <typename T>
RequestWindow::Send sending(Pending<T> request) {
    return [request]() mutable { return request.send(); };
}

// Drops the requests not sent yet, so that whoever waits for them goes on. Copied first: a
// resumed wait may forget the ones it held.
template <typename T>
void dropAllUnsent(std::vector<Pending<T>> requests) {
    for (auto& request : requests)
        if (request.isUnsent()) request.drop();
}

// The details requests of every list, made when the window or the list's turn first needs them,
// and sent list after list. Only the lists in flight and the current one hold requests.
class DetailsRequests {
public:
    using Make = std::function<Pending<DetailsAnswer>(std::int64_t listId, std::int64_t itemId)>;

    DetailsRequests(std::shared_ptr<const Lists> lists, Make make)
        : _lists(std::move(lists)), _make(std::move(make)), _made(_lists->size()) {}

    // The returned reference stays valid while other lists get their requests, because `_made`
    // never changes size; run() holds it across its wait. For a released list the vector is empty.
    std::vector<Pending<DetailsAnswer>>& of(std::size_t list) {
        Made& made = _made[list];
        // The state, not an empty vector, tells a list not made yet from one that has no children.
        if (made.state == State::None) {
            made.state = State::Made;
            const auto& children = (*_lists)[list].children();
            if (children) {
                made.requests.reserve(children->size());
                for (const auto& item : *children)
                    made.requests.push_back(_make((*_lists)[list].id(), item.id()));
            }
        }
        return made.requests;
    }

    // The list's turn is over.
    void release(std::size_t list) {
        // The swap frees the vector's storage too, which clear() would keep. The state makes
        // next() pass the list instead of making its requests again.
        _made[list].state = State::Released;
        std::vector<Pending<DetailsAnswer>>().swap(_made[list].requests);
    }

    // The next request to send, or none.
    RequestWindow::Send next() {
        // Goes on from where the last call stopped. With lists of 2, 0 and 1 items, four calls
        // give both requests of the first list, the one of the third, then none.
        for (; _list < _made.size(); ++_list, _item = 0) {
            if (_made[_list].state == State::Released) continue;
            auto& requests = of(_list);
            if (_item < requests.size()) return sending(requests[_item++]);
        }
        return {};
    }

    void dropUnsent() {
        std::vector<Pending<DetailsAnswer>> unsent;
        for (const auto& list : _made)
            unsent.insert(unsent.end(), list.requests.begin(), list.requests.end());
        dropAllUnsent(std::move(unsent));
    }

private:
    enum class State { None, Made, Released };
    struct Made {
        State state = State::None;
        std::vector<Pending<DetailsAnswer>> requests;
    };

    // Read only: a list's entry is replaced once its turn is over, never before.
    std::shared_ptr<const Lists> _lists;
    Make _make;
    std::vector<Made> _made;
    // The position of next(), which only moves forward; `_item` starts at 0 again with each list.
    std::size_t _list = 0;
    std::size_t _item = 0;
};

// Sends from `next` while the session lasts; once it is over, drops what was not sent.
template <typename Next, typename Drop>
RequestWindow::Source whileCurrent(std::function<bool()> sessionCurrent, Next next, Drop drop) {
    return [sessionCurrent = std::move(sessionCurrent), next = std::move(next),
            drop = std::move(drop)]() mutable -> RequestWindow::Send {
        // Asked at every call, so a session that ends midway stops the sending. The drop is needed
        // because a request that is never sent would never end, and loadByPortions would wait for
        // it forever.
        if (sessionCurrent()) return next();
        drop();
        return {};
    };
}

// Closes the window however the download ends.
struct WindowCloser {
    std::shared_ptr<RequestWindow> window;
    ~WindowCloser() { window->close(); }
};

// Hands requests whose answer already arrived to `handler` in the order they arrived, and
// attaches it to the others.
template <typename T>
void attachInArrivalOrder(std::vector<Pending<T>>& requests, std::size_t begin, std::size_t end,
                          const std::function<void(const T&)>& handler) {
    // Pointers into `requests`, so the vector must not change size while the handlers run.
    std::vector<const Pending<T>*> held;
    for (std::size_t i = begin; i < end; ++i) {
        if (requests[i].result())
            held.push_back(&requests[i]);
        else
            requests[i].attach(handler);
    }
    // Requests that ended as 7th, 3rd and 5th are handed over as second, third, first.
    std::sort(held.begin(), held.end(),
              [](const auto* a, const auto* b) { return a->endOrder() < b->endOrder(); });
    for (const auto* request : held) handler(*request->result());
}

// Waits for the requests of a turn, `portion` at a time, attaching `handler` to each group
// just before its wait. Every group is waited for; then the first failure, if any, is thrown.
template <typename T>
QCoro::Task<void> loadByPortions(std::vector<Pending<T>>& requests, int portionSize,
                                 std::function<void(const T&)> handler = {}) {
    // At least 1: with 0 the loop below would never advance, and a negative size would turn into a
    // huge one.
    const std::size_t portion = static_cast<std::size_t>(std::max(1, portionSize));
    for (std::size_t position = 0; position < requests.size();) {
        const std::size_t end = std::min(position + portion, requests.size());
        // Portions bound the handing over, not the sending, which is up to the window. With 250
        // requests and portions of 100, an answer for request 120 that comes early is held until
        // the first 100 have ended.
        if (handler) attachInArrivalOrder(requests, position, end, handler);
        // Waits for the end, not for success, so a failed request does not leave the rest of its
        // group behind.
        for (std::size_t i = position; i < end; ++i) co_await requests[i].ended();
        position = end;
    }
    // The first failure in time, not in position: if request 0 failed third and request 5 failed
    // first, the error of request 5 is thrown.
    const Pending<T>* first = nullptr;
    for (const auto& request : requests) {
        if (request.failure() && (!first || request.endOrder() < first->endOrder()))
            first = &request;
    }
    if (first) std::rethrow_exception(first->failure());
}

}  // namespace

LibraryRequests LibraryRequests::of(std::shared_ptr<ApiService> api) {
    return LibraryRequests{
        .lists = [api] { return api->getQuickResponseLists(); },
        .items = [api](std::int64_t listId) { return api->getQuickResponsesData(listId); },
        .details =
            [api](std::int64_t listId, std::int64_t itemId) {
                return api->getQuickResponseDetailed(listId, itemId);
            },
    };
}

QCoro::Task<DownloadedLibrary> LibraryDownload::run(LibraryRequests requests, Options options,
                                                    Hooks hooks) {
    // Shared with every request, which keeps it (and the client behind it) until it has ended.
    const auto service = std::make_shared<const LibraryRequests>(std::move(requests));
    auto progress = std::make_shared<ProgressReporter>();
    progress->onProgress = hooks.onProgress;
    // Holding `hooks` by reference is fine here, since the parameter lives in the coroutine's
    // frame. Handlers given to requests copy it instead, because they can outlast a step.
    const auto checkAlive = [&hooks] {
        if (!hooks.alive()) throw PlainFailure(kSessionNotMatchedText);
    };
    const RetryPolicy retry = options.retry;

    auto listsRequest = [service] { return service->lists(); };
    const auto listsAnswer = co_await withRetries<ListsAnswer>(listsRequest, retry);
    checkAlive();
    // Shared because the item handlers write into it and the details requests read from it.
    auto lists = std::make_shared<Lists>(listsAnswer.data.toVector());

    auto window = std::make_shared<RequestWindow>(options.requestWindow);
    const WindowCloser closer{window};

    std::vector<Pending<ItemsAnswer>> itemRequests;
    itemRequests.reserve(lists->size());
    for (std::size_t i = 0; i < lists->size(); ++i) {
        if (!hooks.sessionCurrent()) throw PlainFailure(kSessionNotMachedText);
        const std::int64_t listId = (*lists)[i].id();
        Pending<ItemsAnswer> request([service, listId, retry] {
            return withRetries<ItemsAnswer>([service, listId] { return service->items(listId); },
                                            retry);
        });
        // Each handler writes only the slot of its own list, so the answers may arrive in any
        // order.
        request.attach([lists, i](const ItemsAnswer& answer) {
            if (answer.data) {
                (*lists)[i] = (*lists)[i].copyWith({.children = *answer.data});
            } else {
                // The list keeps whatever children it came with; if it has none, the details loop
                // passes over it.
                printToLog("The items of list " + std::to_string((*lists)[i].id()) +
                           " came without data; the list is skipped");
            }
        });
        itemRequests.push_back(std::move(request));
    }
    // Set once every request has its handler, so no answer can come before there is something to
    // take it.
    window->setSource(whileCurrent(
        hooks.sessionCurrent,
        [itemRequests, next = std::size_t{0}]() mutable -> RequestWindow::Send {
            if (next == itemRequests.size()) return {};
            return sending(itemRequests[next++]);
        },
        [itemRequests] { dropAllUnsent(itemRequests); }));
    if (hooks.sessionCurrent())
        progress->report({.categoriesTotal = static_cast<int>(lists->size())});

    // Unlike a details failure, an items failure ends the whole download, but only after all items
    // requests have ended.
    co_await loadByPortions(itemRequests, options.portionSize);
    checkAlive();

    const auto details = [service, retry](std::int64_t listId, std::int64_t itemId) {
        return withRetries<DetailsAnswer>(
            [service, listId, itemId] { return service->details(listId, itemId); }, retry);
    };
    // Has to follow the items stage: the requests are made from the children which that stage
    // filled in.
    auto detailRequests = std::make_shared<DetailsRequests>(
        lists, [details](std::int64_t listId, std::int64_t itemId) {
            return Pending<DetailsAnswer>(
                [details, listId, itemId] { return details(listId, itemId); });
        });
    bool detailsSent = false;

    DownloadedLibrary library;
    for (std::size_t i = 0; i < lists->size(); ++i) {
        if (!hooks.sessionCurrent()) throw PlainFailure(kSessionNotMatchedText);
        // A copy, as the entry in `lists` is replaced at the end of this turn and this value is
        // the base for the new one.
        const QuickResponseCategoryData list = (*lists)[i];
        // A list passed over here adds nothing to missingItems and reports no progress; when the
        // second of three is skipped, categoriesDone goes from 1 to 3.
        if (!list.children()) continue;
        const std::int64_t listId = list.id();

        auto arrivals = std::make_shared<Arrivals>();
        auto onArrival = [hooks, arrivals, progress, listId](const Detailed& item) {
            // Counts and keeps the item even when the session is over; only the progress report is
            // held back.
            ++arrivals->count;
            if (hooks.sessionCurrent()) progress->report({.quickResponsesDone = arrivals->count});
            // The id is taken out of the nested parent, and an item without a parent passes an
            // empty one.
            std::optional<std::int64_t> parentId;
            if (item.parent()) parentId = item.parent()->id();
            arrivals->items.push_back(
                item.copyWith({.parentId = parentId, .parentCategoryId = listId}));
        };

        const int total = static_cast<int>(list.children()->size());
        const auto reportTotal = [&] {
            if (!hooks.sessionCurrent()) return;
            progress->report({.quickResponsesTotal = total});
            // Takes back the count left by the previous list.
            progress->report({.quickResponsesDone = 0});
        };
        if (options.sequentialDetails) {
            reportTotal();
            for (const auto& item : *list.children()) {
                try {
                    auto request = details(listId, item.id());
                    const DetailsAnswer answer = co_await std::move(request);
                    onArrival(answer.data);
                } catch (...) {
                    // While the owner lives, a failed item is only logged and the loop goes on to
                    // the next; the item is counted as missing below. This logs each failed item,
                    // where the window mode logs one failure per list.
                    if (!hooks.alive()) throw;
                    hooks.onDetailsFailure(failureText(std::current_exception()));
                }
            }
            checkAlive();
        } else {
            if (!detailsSent) {
                // From the first list's turn on, the details of every list in their order.
                detailsSent = true;
                // Replacing the source loses nothing, as every items request has ended by now.
                window->setSource(whileCurrent(
                    hooks.sessionCurrent, [detailRequests] { return detailRequests->next(); },
                    [detailRequests] { detailRequests->dropUnsent(); }));
            }
            // Must come before the handlers are attached: answers that arrived ahead of the turn
            // are counted as soon as loadByPortions starts, and a later reset to 0 would hide
            // them.
            reportTotal();
            // Named, not a temporary of the co_await expression: g++ 12 destroys such
            // temporaries twice.
            const std::function<void(const DetailsAnswer&)> everyArrival =
                [onArrival](const DetailsAnswer& answer) { onArrival(answer.data); };
            std::exception_ptr detailsFailure;
            // Takes the requests the window already made ahead of this turn, or makes them now.
            auto& ofThisList = detailRequests->of(i);
            try {
                co_await loadByPortions<DetailsAnswer>(ofThisList, options.portionSize,
                                                       everyArrival);
            } catch (...) {
                detailsFailure = std::current_exception();
            }
            // Done after a failure too, since all requests of the list have ended either way. The
            // failure is kept until the owner is known to be alive, so its hook is not called for
            // an owner that is gone.
            detailRequests->release(i);
            checkAlive();
            if (detailsFailure) hooks.onDetailsFailure(failureText(detailsFailure));
        }

        // With 12 items asked for and 10 arrived, this adds 2. The list is then rebuilt from the
        // arrivals alone, so its children stand in order of arrival and the missing ones drop out.
        library.missingItems += total - arrivals->count;
        (*lists)[i] = list.copyWith({.children = QuickResponseDetailedData::List(arrivals->items)});
        if (hooks.sessionCurrent()) progress->report({.categoriesDone = static_cast<int>(i) + 1});
    }

    // Covers a session that ended during the last list's wait, where the loop makes no further
    // check.
    if (!hooks.sessionCurrent()) throw PlainFailure(kSessionNotMatchedText);
    library.lists = std::move(*lists);
    co_return library;
}

}  // namespace talvora
