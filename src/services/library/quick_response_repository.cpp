#include "services/library/quick_response_repository.h"

#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/async.h"
#include "core/memory.h"
#include "core/failure.h"
#include "core/logger.h"
#include "services/api/api_service.h"
#include "services/library/download_failure.h"
#include "services/session/i_authorization_repository.h"
#include "store/quick_resp_store/i_quick_response_store.h"
#include "store/quick_responses_tree_store/i_quick_responses_tree_store.h"

namespace talvora {
namespace {

using Detailed = QuickResponseDetailedData;

// The stored search sequence, when it is what the stored lists give: every response is an item
// of the lists with the same name, text and path, and every item no item of its list names
// as parent is among the responses. A build that persisted only the tree box leaves the
// responses box behind the lists after a live change. The responses returned are the lists'
// own items wherever equal, so the search and the first live change share their texts instead
// of holding a second decoded copy.
std::shared_ptr<const std::vector<Detailed>> storedResponsesIfAgreeing(
    const std::vector<QuickResponseCategoryData>& lists, const std::vector<Detailed>& everyItem,
    const std::vector<Detailed>& responses) {
    std::unordered_map<std::int64_t, const Detailed*> items;
    for (const auto& item : everyItem) items.emplace(item.id(), &item);
    std::unordered_set<std::int64_t> expected;
    for (const auto& list : lists) {
        if (!list.children()) continue;
        std::unordered_set<std::int64_t> parents;
        for (const auto& item : *list.children())
            if (item.parentId()) parents.insert(*item.parentId());
        for (const auto& item : *list.children())
            if (!parents.contains(item.id())) expected.insert(item.id());
    }
    auto agreeing = std::make_shared<std::vector<Detailed>>();
    agreeing->reserve(responses.size());
    std::unordered_set<std::int64_t> seen;
    for (const auto& response : responses) {
        const auto found = items.find(response.id());
        if (found == items.end()) return nullptr;
        const Detailed& item = *found->second;
        if (item.name() != response.name() || item.foldedText() != response.foldedText() ||
            response.path() != item.path())
            return nullptr;
        agreeing->push_back(item == response ? item : response);
        seen.insert(response.id());
    }
    for (const auto id : expected)
        if (!seen.contains(id)) return nullptr;
    return agreeing;
}

}  // namespace

QuickResponseRepository::QuickResponseRepository(
    std::shared_ptr<IQuickResponsesTreeStore> treeStore,
    std::shared_ptr<IQuickResponseStore> responseStore,
    std::shared_ptr<IAuthorizationRepository> authorization, BuildSettings settings,
    ServiceLocator& registry, ErrorLog errorLog)
    : _treeStore(std::move(treeStore)),
      _responseStore(std::move(responseStore)),
      _authorization(std::move(authorization)),
      _errorLog(std::move(errorLog)),
      _sequentialDetails(settings.environment.iOsorMacos()),
      _quickResponseLists(std::make_shared<ListsVector>()) {
    _api = std::make_shared<ApiService>(std::move(settings), registry);
    _resyncTimer.setSingleShot(true);
    QObject::connect(&_resyncTimer, &QTimer::timeout, [this] { detach(_resync()); });
}

QuickResponseRepository::~QuickResponseRepository() = default;

std::int64_t QuickResponseRepository::_userKey() const {
    if (!_authorization) return 0;
    const auto& token = _authorization->currentToken().value();
    return token ? token->cabinetUserId() : 0;
}

void QuickResponseRepository::_recordError(const std::string& text) const {
    std::fputs((text + "\n").c_str(), stdout);
    std::fflush(stdout);
    if (_errorLog) _errorLog(text);
}

QCoro::Task<DownloadedLibrary> QuickResponseRepository::_stagedDownload(
    ProgressCallback onProgress) {
    const auto alive = _lifetime.watch();
    const int session = _sessionNumber;
    if (_stagedDownloads++ == 0) _journal.clear();
    const std::size_t journalStart = _journal.size();
    LibraryDownload::Hooks hooks{
        .alive = [alive] { return !alive.ended(); },
        .sessionCurrent = [this, alive, session] { return !alive.ended() && _sessionIs(session); },
        .onProgress = std::move(onProgress),
        .onDetailsFailure =
            [this, alive](const std::string& text) {
                if (!alive.ended()) _recordError(text);
            },
    };
    const LibraryDownload::Options options{.portionSize = _portionSize,
                                           .requestWindow = _options.requestWindow,
                                           .sequentialDetails = _sequentialDetails,
                                           .retry = _options.retry};
    std::exception_ptr failure;
    DownloadedLibrary library;
    try {
        library = co_await LibraryDownload::run(LibraryRequests::of(_api), options,
                                                std::move(hooks));
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.ended()) {
        if (failure) std::rethrow_exception(failure);
        throw PlainFailure(kSessionNotMatchedText);
    }
    if (!failure) {
        // Changes that came while the download ran may be missing from what it fetched.
        for (std::size_t i = journalStart; i < _journal.size(); ++i)
            _journal[i](library.lists, true);
    }
    if (--_stagedDownloads == 0) _journal.clear();
    if (failure) std::rethrow_exception(failure);
    co_return library;
}

QCoro::Task<void> QuickResponseRepository::_adopt(DownloadedLibrary library) {
    auto lists = std::make_shared<ListsVector>(std::move(library.lists));
    ++_tailGeneration;
    _snapshots.forget();
    _quickResponseLists.set(lists);
    _missingItems = library.missingItems;
    _reloadPending = false;
    auto published = LibrarySnapshotBuilder::responsesOf(*lists);
    _quickResponses.set(published);
    _needsRebuild = true;
    rebuildQuickResponseTree();
    // A partial library is shown but never stored as if it were the whole one.
    if (_missingItems > 0) co_return;
    detach(_treeStore->write(_userKey(), *lists));
    auto responseWrite = _responseStore->write(_userKey(), published);
    co_await std::move(responseWrite);
}

QCoro::Task<void> QuickResponseRepository::init(ProgressCallback onProgress) {
    const auto alive = _lifetime.watch();
    const int session = _sessionNumber;
    std::exception_ptr failure;
    DownloadedLibrary library;
    try {
        library = co_await _stagedDownload(std::move(onProgress));
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.ended()) {
        if (failure) std::rethrow_exception(failure);
        throw PlainFailure(kSessionNotMatchedText);
    }
    if (!failure && library.missingItems > 0 && _hasLibrary()) {
        // A whole library is kept rather than replaced by a part of a newer one.
        failure = std::make_exception_ptr(IncompleteDownloadFailure(library.missingItems));
    }
    if (failure) {
        // A reload that failed before anything was shown falls back to the stored copy.
        if (_sessionIs(session) && _reloadPending && !_hasLibrary()) co_await _loadStored();
        std::rethrow_exception(failure);
    }
    co_await _adopt(std::move(library));
    if (alive.ended()) co_return;
    // A clearing during the write started a new session: this download no longer counts.
    if (_sessionIs(session)) _isInitialized = true;
}

QCoro::Task<bool> QuickResponseRepository::initFromLocalStorage() {
    // The stored copy is what a pending reload replaces; it stays in memory as it is.
    if (_reloadPending) co_return false;
    const bool loaded = co_await _loadStored();
    releaseFreedMemory();
    co_return loaded;
}

QCoro::Task<bool> QuickResponseRepository::_loadStored() {
    const auto alive = _lifetime.watch();
    auto treeStore = _treeStore;
    auto responseStore = _responseStore;
    const std::int64_t key = _userKey();

    const auto lists = co_await treeStore->read(key);
    if (alive.ended()) co_return false;
    const auto responses = co_await responseStore->read(key);
    if (alive.ended()) co_return false;

    const bool listsFound = lists && !lists->empty();
    const bool responsesFound = responses && !responses->empty();
    if (listsFound) {
        ++_tailGeneration;
        _snapshots.forget();
        _quickResponseLists.set(std::make_shared<ListsVector>(*lists));
        rebuildQuickResponseTree();
    }
    if (responsesFound && !listsFound) {
        _quickResponses.set(std::make_shared<const std::vector<Detailed>>(*responses));
    } else if (responsesFound) {
        auto everyItem = _snapshots.everyItemWithPath(_lists());
        if (auto agreeing = storedResponsesIfAgreeing(*lists, *everyItem, *responses)) {
            // The store's own decode of the texts goes: it holds the lists' items instead.
            _responseStore->shareEqual(key, agreeing);
            _quickResponses.set(std::move(agreeing));
            // Kept, the paths built here would be a third copy of the library in memory; the
            // first live change builds them again (off the loop for a large library).
            _snapshots.forget();
        } else {
            printToLog("Cached responses disagree with the cached lists, rebuilt from the lists");
            _quickResponses.set(everyItem);
            detach(_responseStore->write(key, everyItem));
        }
    }
    co_return listsFound&& responsesFound;
}

QCoro::Task<void> QuickResponseRepository::clear(bool isUpdate) {
    _isInitialized = false;
    ++_sessionNumber;
    _resyncTimer.stop();
    if (isUpdate) {
        _reloadPending = true;
        co_return;
    }
    _reloadPending = false;
    _missingItems = 0;
    ++_tailGeneration;
    _snapshots.forget();
    _quickResponseLists.set(std::make_shared<ListsVector>());
    _quickResponsesTree.set(QuickResponseTreeData());
    _quickResponses.set(nullptr);
}

void QuickResponseRepository::rebuildQuickResponseTree() {
    _quickResponsesTree.set(_snapshots.tree(_lists()));
}

void QuickResponseRepository::resyncAfterGap(std::chrono::milliseconds gap) {
    if (!_isInitialized || _resyncRunning) return;
    const auto now = std::chrono::steady_clock::now();
    if (gap > _options.longGap || !_lastResync || now - *_lastResync >= _options.resyncSpacing) {
        _resyncTimer.stop();
        detach(_resync());
        return;
    }
    if (!_resyncTimer.isActive()) {
        const auto due = *_lastResync + _options.resyncSpacing - now;
        _resyncTimer.start(std::chrono::ceil<std::chrono::milliseconds>(due));
    }
}

QCoro::Task<void> QuickResponseRepository::_resync() {
    if (_resyncRunning || !_isInitialized) co_return;
    const auto alive = _lifetime.watch();
    const int session = _sessionNumber;
    _resyncRunning = true;
    _lastResync = std::chrono::steady_clock::now();
    printToLog("Resync the library after a gap of the live updates");
    std::exception_ptr failure;
    DownloadedLibrary library;
    try {
        library = co_await _stagedDownload({});
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.ended()) co_return;
    _resyncRunning = false;
    if (!_sessionIs(session)) co_return;
    if (!failure && library.missingItems > 0)
        failure = std::make_exception_ptr(IncompleteDownloadFailure(library.missingItems));
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            printToLog(std::string("Resync failed, the library stays as it was: ") + error.what());
        }
        co_return;
    }
    co_await _adopt(std::move(library));
}

}  // namespace talvora
