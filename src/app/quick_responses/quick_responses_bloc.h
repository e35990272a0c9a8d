#pragma once

#include <QObject>

#include <memory>
#include <string>
#include <vector>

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

private:
    QCoro::Task<void> _onInitialLoading(const QuickResponsesInitialLoadingEvent& event);
    QCoro::Task<void> _onSearch(const QuickResponsesSearchEvent& event);
    QCoro::Task<void> _onUpdate(const QuickResponseUpdateEvent& event);

    std::shared_ptr<IQuickResponseRepository> _repository;
    // Lower-cased texts and names, rebuilt only when the responses change.
    SearchIndex _index;
    int _responsesListenerId = 0;
};

}  // namespace talvora
