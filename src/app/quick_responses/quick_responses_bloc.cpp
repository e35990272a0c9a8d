/*
 * Runs the loading, searching and reloading of the library as coroutine handlers that publish the
 * screen's states. Searches read an index that follows the repository through a listener: small
 * libraries are indexed on the spot, large ones on the thread pool by one coroutine at a time. A
 * reload clears the repository and then queues the ordinary loading event, so both ways of loading
 * share one handler. Handlers that wait check on resuming that the bloc still exists before they
 * touch its members.
 */
#include "app/quick_responses/quick_responses_bloc.h"

#include <QPointer>
#include <string_view>

#include "core/async.h"
#include "core/failure.h"
#include "core/memory.h"
#include "core/off_loop.h"
#include "core/logger.h"
#include "services/library/library_download.h"

namespace talvora {

QuickResponsesBloc::QuickResponsesBloc(std::shared_ptr<IQuickResponseRepository> repository)
    : Bloc(std::make_shared<const QuickResponsesIdleState>()),
      _repository(std::move(repository)),
      _index(_repository->quickResponses().value()) {
    _responsesListenerId = _repository->quickResponses().addListener(
        [this](const IQuickResponseRepository::Responses& responses) { _reindex(responses); });
    on<QuickResponsesInitialLoadingEvent>(
        [this](const QuickResponsesInitialLoadingEvent& e) { return _onInitialLoading(e); });
    on<QuickResponsesSearchEvent>(
        [this](const QuickResponsesSearchEvent& e) { return _onSearch(e); });
    on<QuickResponseUpdateEvent>(
        [this](const QuickResponseUpdateEvent& e) { return _onUpdate(e); });
}

// The listener captures this, and the repository is shared and may outlive the bloc, so it has to
// be taken off here.
QuickResponsesBloc::~QuickResponsesBloc() {
    _repository->quickResponses().removeListener(_responsesListenerId);
}

bool QuickResponsesBloc::searchIsCurrent() const {
    return _index.responses() == _repository->quickResponses().value();
}

// Absent responses take the immediate path too, so a cleared library leaves the search at once.
// Raising the generation discards a build still running on the pool, and emptying the waiting slot
// drops one not yet begun; otherwise older responses could replace these.
void QuickResponsesBloc::_reindex(const IQuickResponseRepository::Responses& responses) {
    if (!responses || responses->size() < kOffLoopItems) {
        ++_indexGeneration;
        _waitingToIndex = nullptr;
        _index = SearchIndex::rebuiltFrom(_index, responses);
        return;
    }
    // Overwrites whatever was waiting. A running _reindexOffLoop finds the new value at its next
    // loop test, so a second one is not started.
    _waitingToIndex = responses;
    if (!_indexing) detach(_reindexOffLoop());
}

// Builds until nothing waits. If B and then C arrive while A is being built, C replaces B in the
// slot; A's index is installed, C is built next and B never is.
QCoro::Task<void> QuickResponsesBloc::_reindexOffLoop() {
    QPointer<QuickResponsesBloc> self(this);
    _indexing = true;
    while (_waitingToIndex) {
        const int generation = _indexGeneration;
        // The lambda holds its own copies of the index and the responses, so the pool thread
        // touches no member. Emptying the slot in the same step lets the loop end unless something
        // newer arrives.
        auto building =
            offLoop([previous = _index, responses = std::exchange(_waitingToIndex, nullptr)] {
                return SearchIndex::rebuiltFrom(previous, responses);
            });
        SearchIndex built = co_await building;
        if (!self) co_return;
        // Example: the build began at generation 3 and a small library was indexed meanwhile,
        // making it 4, so this result is dropped. The loop goes on instead of returning, because a
        // large library may have been queued since.
        if (generation != _indexGeneration) continue;
        _index = std::move(built);
        // A whole library indexed anew (a load or a download): what it replaced, and the
        // decoding and building before it, are gone, their pages spread over the threads'
        // heaps, which keep them otherwise.
        if (_index.freshResponses() >= kOffLoopItems) releaseFreedMemory();
        // Results shown meanwhile came from the index before: they are found again.
        const auto& current = state();
        if (const auto* shown = current ? current->as<QuickResponsesSearchState>() : nullptr) {
            publish(std::make_shared<const QuickResponsesSearchState>(search(shown->query()),
                                                                      shown->query()));
        }
    }
    // No co_await lies between the last loop test and this line, so no change arriving on the loop
    // can fall between this run and the next.
    _indexing = false;
}

std::vector<QuickResponseDetailedData> QuickResponsesBloc::search(const std::string& query) const {
    return _index.search(query);
}

// An initialized repository goes straight to the tree. Otherwise the local store is tried first,
// and only when it has nothing is the library downloaded. The local shared pointer keeps the
// repository alive across the waits even if the bloc is destroyed.
QCoro::Task<void> QuickResponsesBloc::_onInitialLoading(const QuickResponsesInitialLoadingEvent&) {
    QPointer<QuickResponsesBloc> self(this);
    auto repository = _repository;
    if (!repository->isInitialized()) {
        printToLog("!!! ON INITIAL LOADING EVENT INIT PUSHER SUBSCRIBE");
        printToLog("Initialize pusher");
        printToLog("Initialize pusher listeners");
        printToLog("Try to get cached data");
        _notice.dismiss();
        const bool cached = co_await repository->initFromLocalStorage();
        if (!self) co_return;
        if (!cached) {
            printToLog("Cached data doesn't exist, sync init quick responses service");
            // Named: g++ 12 mishandles temporaries inside a co_await expression.
            IQuickResponseRepository::ProgressCallback onProgress =
                [self](const DownloadProgress& progress) {
                    // Progress may be reported after the bloc is gone, hence the check inside the
                    // callback as well.
                    if (self) {
                        self->publish(
                            std::make_shared<const QuickResponsesDownloadProgressState>(progress));
                    }
                };
            std::exception_ptr failure;
            try {
                auto download = repository->init(std::move(onProgress));
                co_await std::move(download);
            } catch (...) {
                // Kept for later, since handling it uses members and the bloc may have been
                // destroyed during the download.
                failure = std::current_exception();
            }
            if (!self) co_return;
            if (failure) {
                _onDownloadFailed(failure);
                co_return;
            }
            // An incomplete download still counts as loaded: with 3 items missing, the notice
            // carries that number and the tree is published below all the same.
            if (repository->missingItems() > 0) {
                DownloadFailureReason reason;
                reason.kind = DownloadFailureReason::Kind::Incomplete;
                reason.missingItems = repository->missingItems();
                _notice.show({.kind = LibraryNotice::Kind::Incomplete, .reason = reason});
            } else {
                _notice.dismiss();
            }
        }
    }
    if (repository->isInitialized()) printToLog("Already initialized, showing tree view");
    publish(std::make_shared<const QuickResponsesTreeState>());
}

// Rethrows the stored failure to learn its type and message.
void QuickResponsesBloc::_onDownloadFailed(const std::exception_ptr& failure) {
    std::string text = "The library could not be downloaded";
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        // A clearing ended the download; the new session's loading takes over.
        const std::string_view what = error.what();
        // This throw leaves the function, because the catch-all below does not cover exceptions
        // raised in a sibling handler. A session mismatch therefore ends the loading handler with
        // no notice and no new state.
        if (dynamic_cast<const PlainFailure*>(&error) &&
            (what == kSessionNotMachedText || what == kSessionNotMatchedText))
            throw;
        text += std::string(": ") + error.what();
    } catch (...) {
    }
    printToLog(text);
    const auto reason = DownloadFailureReason::of(failure);
    if (_repository->quickResponses().value()) {
        _notice.show({.kind = LibraryNotice::Kind::UpdateFailed, .reason = reason});
        publish(std::make_shared<const QuickResponsesTreeState>());
    } else {
        publish(std::make_shared<const QuickResponsesDownloadFailedState>(reason));
    }
}

void QuickResponsesBloc::close() {
    _notice.close();
    Bloc::close();
}

// An empty query returns to the tree instead of listing every response. The query is stored beside
// the results so that _reindexOffLoop can repeat the search once a newer index is in place.
QCoro::Task<void> QuickResponsesBloc::_onSearch(const QuickResponsesSearchEvent& event) {
    printToLog("Search event - '" + event.query + "'...");
    if (event.query.empty()) {
        publish(std::make_shared<const QuickResponsesTreeState>());
    } else {
        publish(std::make_shared<const QuickResponsesSearchState>(search(event.query), event.query));
    }
    co_return;
}

QCoro::Task<void> QuickResponsesBloc::_onUpdate(const QuickResponseUpdateEvent&) {
    QPointer<QuickResponsesBloc> self(this);
    auto repository = _repository;
    co_await repository->clear(true);
    if (!self) co_return;
    // Published before the event is queued, so the screen leaves its former state before loading
    // begins.
    publish(std::make_shared<const QuickResponsesInitialLoadingState>());
    add(QuickResponsesInitialLoadingEvent{});
}

}  // namespace talvora
