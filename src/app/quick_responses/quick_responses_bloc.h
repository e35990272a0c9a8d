#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "app/quick_responses/library_notice.h"
#include "app/quick_responses/quick_responses_event.h"
#include "app/quick_responses/quick_responses_state.h"
#include "core/state_holder.h"
#include "domain/search/search_index.h"
#include "services/library/i_quick_response_repository.h"

namespace talvora {

// Drives the quick-responses screen: loads the library after sign-in, reloads it on request and
// answers the search field. Handlers interleave, so a search is answered during a download.
class QuickResponsesBloc : public QObject, public Bloc<QuickResponsesStatePtr> {
public:
    explicit QuickResponsesBloc(std::shared_ptr<IQuickResponseRepository> repository);
    ~QuickResponsesBloc() override;

    // Every response whose text, else whose name, holds the query, ignoring case; in the order of
    // the repository's responses, without limit.
    std::vector<QuickResponseDetailedData> search(const std::string& query) const;
    // Whether the search covers the responses the repository shows now; a large library is
    // indexed off the loop and is not for a moment after each change.
    bool searchIsCurrent() const;

    // Whether the library shown is incomplete or older than a reload that failed.
    LibraryNoticeCubit& notice() { return _notice; }

    void close() override;

private:
    // A download that failed for good: the tree with a notice when a library is still held,
    // else the failed state.
    void _onDownloadFailed(const std::exception_ptr& failure);

    QCoro::Task<void> _onInitialLoading(const QuickResponsesInitialLoadingEvent& event);
    QCoro::Task<void> _onSearch(const QuickResponsesSearchEvent& event);
    QCoro::Task<void> _onUpdate(const QuickResponseUpdateEvent& event);

    // Indexes the responses now while they are few, else on the thread pool: meanwhile the
    // search answers from the index before, and only the newest responses waiting are indexed.
    void _reindex(const IQuickResponseRepository::Responses& responses);
    QCoro::Task<void> _reindexOffLoop();

    std::shared_ptr<IQuickResponseRepository> _repository;
    // Lower-cased texts and names, rebuilt only when the responses change.
    SearchIndex _index;
    IQuickResponseRepository::Responses _waitingToIndex;
    bool _indexing = false;
    // Raised by every index built on the loop, so an older one from the pool is dropped.
    int _indexGeneration = 0;
    LibraryNoticeCubit _notice;
    int _responsesListenerId = 0;
};

}  // namespace talvora
