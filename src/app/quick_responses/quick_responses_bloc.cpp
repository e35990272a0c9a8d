#include "app/quick_responses/quick_responses_bloc.h"

#include <QPointer>

#include "core/logger.h"

namespace talvora {

QuickResponsesBloc::QuickResponsesBloc(std::shared_ptr<IQuickResponseRepository> repository)
    : Bloc(std::make_shared<const QuickResponsesIdleState>()),
      _repository(std::move(repository)),
      _index(_repository->quickResponses().value()) {
    _responsesListenerId = _repository->quickResponses().addListener(
        [this](const IQuickResponseRepository::Responses& responses) { _index = SearchIndex(responses); });
    on<QuickResponsesInitialLoadingEvent>(
        [this](const QuickResponsesInitialLoadingEvent& e) { return _onInitialLoading(e); });
    on<QuickResponsesSearchEvent>([this](const QuickResponsesSearchEvent& e) { return _onSearch(e); });
    on<QuickResponseUpdateEvent>([this](const QuickResponseUpdateEvent& e) { return _onUpdate(e); });
}

QuickResponsesBloc::~QuickResponsesBloc() {
    _repository->quickResponses().removeListener(_responsesListenerId);
}

std::vector<QuickResponseDetailedData> QuickResponsesBloc::search(const std::string& query) const {
    return _index.search(query);
}

QCoro::Task<void> QuickResponsesBloc::_onInitialLoading(const QuickResponsesInitialLoadingEvent&) {
    QPointer<QuickResponsesBloc> self(this);
    auto repository = _repository;
    if (!repository->isInitialized()) {
        printToLog("!!! ON INITIAL LOADING EVENT INIT PUSHER SUBSCRIBE");
        printToLog("Initialize pusher");
        printToLog("Initialize pusher listeners");
        printToLog("Try to get cached data");
        const bool cached = co_await repository->initFromLocalStorage();
        if (!self) co_return;
        if (!cached) {
            printToLog("Cached data doesn't exist, sync init quick responses service");
            // Named: g++ 12 mishandles temporaries inside a co_await expression.
            IQuickResponseRepository::ProgressCallback onProgress = [self](const DownloadProgress& progress) {
                if (self) {
                    self->publish(std::make_shared<const QuickResponsesDownloadProgressState>(progress));
                }
            };
            auto download = repository->init(std::move(onProgress));
            co_await std::move(download);
            if (!self) co_return;
        }
    }
    if (repository->isInitialized()) printToLog("Already initialized, showing tree view");
    publish(std::make_shared<const QuickResponsesTreeState>());
}

QCoro::Task<void> QuickResponsesBloc::_onSearch(const QuickResponsesSearchEvent& event) {
    printToLog("Search event - '" + event.query + "'...");
    if (event.query.empty()) {
        publish(std::make_shared<const QuickResponsesTreeState>());
    } else {
        publish(std::make_shared<const QuickResponsesSearchState>(search(event.query)));
    }
    co_return;
}

QCoro::Task<void> QuickResponsesBloc::_onUpdate(const QuickResponseUpdateEvent&) {
    QPointer<QuickResponsesBloc> self(this);
    auto repository = _repository;
    co_await repository->clear(true);
    if (!self) co_return;
    publish(std::make_shared<const QuickResponsesInitialLoadingState>());
    add(QuickResponsesInitialLoadingEvent{});
}

}  // namespace talvora
