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

    std::shared_ptr<IQuickResponseRepository> _repository;
    // Lower-cased texts and names, rebuilt only when the responses change.
    SearchIndex _index;
    LibraryNoticeCubit _notice;
    int _responsesListenerId = 0;
};

}  // namespace talvora
