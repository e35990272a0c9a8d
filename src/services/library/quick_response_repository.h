#pragma once

#include <QCoroTask>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/build_settings.h"
#include "core/lifetime.h"
#include "core/locator.h"
#include "domain/tree/library_snapshot_builder.h"
#include "services/library/i_quick_response_repository.h"
#include "services/library/library_download.h"

namespace talvora {

class ApiService;
class IAuthorizationRepository;
class IQuickResponseStore;
class IQuickResponsesTreeStore;

// Owns the operator's library for the life of the process. A download belongs to the session
// number current when it started; a clearing raises the number, so a stale download stops at
// its next check instead of publishing. Downloads work on a staging copy: only a complete one
// replaces the library shown and stored.
class QuickResponseRepository final : public IQuickResponseRepository {
public:
    using ErrorLog = std::function<void(const std::string&)>;

    struct Options {
        RetryPolicy retry;
        /// Download requests in flight at most.
        int requestWindow = 100;
        /// The shortest time between two resyncs after short gaps of the push channel.
        std::chrono::milliseconds resyncSpacing{std::chrono::minutes(10)};
        /// A gap longer than this (the channel's activity time-out) resyncs at once.
        std::chrono::milliseconds longGap{std::chrono::seconds(120)};
    };

    QuickResponseRepository(std::shared_ptr<IQuickResponsesTreeStore> treeStore,
                            std::shared_ptr<IQuickResponseStore> responseStore,
                            std::shared_ptr<IAuthorizationRepository> authorization,
                            BuildSettings settings, ServiceLocator& registry = locator(),
                            ErrorLog errorLog = {});
    ~QuickResponseRepository() override;

    void setOptions(Options options) { _options = std::move(options); }

    QCoro::Task<void> init(ProgressCallback onProgress) override;
    QCoro::Task<bool> initFromLocalStorage() override;
    QCoro::Task<void> clear(bool isUpdate = false) override;
    void setRebuildDone() override { _needsRebuild = false; }

    Observable<Lists>& quickResponseLists() override { return _quickResponseLists; }
    Observable<QuickResponseTreeData>& quickResponsesTree() override { return _quickResponsesTree; }
    Observable<Responses>& quickResponses() override { return _quickResponses; }

    bool isInitialized() const override { return _isInitialized; }
    bool needsRebuild() const override { return _needsRebuild; }
    int missingItems() const override { return _missingItems; }
    int portionSize() const { return _portionSize; }
    int sessionNumber() const { return _sessionNumber; }

    // Builds the tree from the current lists and publishes it when it differs.
    void rebuildQuickResponseTree();

    void addQuickResponse(std::int64_t listId, const QuickResponseDetailedData& item) override;
    void editQuickResponse(std::int64_t listId, const QuickResponseDetailedData& item) override;
    void destroyQuickResponse(std::int64_t listId, std::int64_t itemId) override;
    void addCategory(const QuickResponseCategoryData& list) override;
    void editCategory(const QuickResponseCategoryData& list) override;
    void destroyCategory(std::int64_t listId) override;
    void resyncAfterGap(std::chrono::milliseconds gap) override;

private:
    using ListsVector = std::vector<QuickResponseCategoryData>;
    // Applies one live change to `lists`; true when the common tail must run. `replaying` is
    // set when it is applied again to a download that may already hold it.
    using LiveChange = std::function<bool(ListsVector& lists, bool replaying)>;

    std::int64_t _userKey() const;
    bool _sessionIs(int session) const { return _sessionNumber == session; }
    bool _hasLibrary() const { return _quickResponses.value() != nullptr; }
    ListsVector& _lists() { return *_quickResponseLists.value(); }

    // Downloads into a staging copy; live changes that arrive meanwhile are replayed onto it.
    QCoro::Task<DownloadedLibrary> _stagedDownload(ProgressCallback onProgress);
    // Makes a complete download the library, shown and stored.
    QCoro::Task<void> _adopt(DownloadedLibrary library);
    // Fills memory from the two stores; true when both held data.
    QCoro::Task<bool> _loadStored();
    QCoro::Task<void> _resync();
    void _recordError(const std::string& text) const;

    void _apply(LiveChange change);
    // Marks the views out of date and runs the common tail once the events already queued have
    // been handled, so that a burst of changes builds and stores the library once.
    void _afterCategoryDataChanged();
    void _runCommonTail(int generation);
    // The common tail of a large library: paths and tree built on the thread pool, published
    // here. Changes that arrive meanwhile are built by the next one.
    QCoro::Task<void> _runCommonTailOffLoop(int generation);
    void _publishTail(LibrarySnapshotBuilder::Items responses, QuickResponseTreeData tree,
                      ListsVector lists);
    // Index of the first list with this id, or -1.
    static std::ptrdiff_t _findList(const ListsVector& lists, std::int64_t listId);

    std::shared_ptr<IQuickResponsesTreeStore> _treeStore;
    std::shared_ptr<IQuickResponseStore> _responseStore;
    std::shared_ptr<IAuthorizationRepository> _authorization;
    std::shared_ptr<ApiService> _api;
    ErrorLog _errorLog;
    bool _sequentialDetails;
    Options _options;

    Observable<Lists> _quickResponseLists;
    Observable<QuickResponseTreeData> _quickResponsesTree;
    Observable<Responses> _quickResponses;
    bool _isInitialized = false;
    bool _needsRebuild = false;
    int _portionSize = 100;
    int _sessionNumber = 0;
    int _missingItems = 0;
    // A reload was asked for: the stored copy is what it replaces, so it is not read again.
    bool _reloadPending = false;
    LibrarySnapshotBuilder _snapshots;

    // Live changes applied while staged downloads run, from the first of them on.
    std::vector<LiveChange> _journal;
    int _stagedDownloads = 0;

    // Raised whenever the lists are replaced, so a common tail still queued for the old ones
    // does nothing.
    int _tailGeneration = 0;
    bool _tailQueued = false;
    bool _tailBuilding = false;
    bool _tailAgain = false;
    QObject _tailContext;

    std::optional<std::chrono::steady_clock::time_point> _lastResync;
    bool _resyncRunning = false;
    QTimer _resyncTimer;
    // Tells running downloads that this object is gone.
    Lifetime _lifetime;  // last: ends before the members a resumed coroutine would use
};

}  // namespace talvora
