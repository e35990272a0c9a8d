#pragma once

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/build_settings.h"
#include "core/locator.h"
#include "services/library/i_quick_response_repository.h"
#include "services/library/pending_request.h"

namespace talvora {

class ApiService;
class IAuthorizationRepository;
class IQuickResponseStore;
class IQuickResponsesTreeStore;

// Owns the operator's library for the life of the process. A download belongs to the session
// number current when it started; a clearing raises the number, so a stale download stops at
// its next check instead of publishing.
class QuickResponseRepository final : public IQuickResponseRepository {
public:
    QuickResponseRepository(std::shared_ptr<IQuickResponsesTreeStore> treeStore,
                            std::shared_ptr<IQuickResponseStore> responseStore,
                            std::shared_ptr<IAuthorizationRepository> authorization,
                            BuildSettings settings, ServiceLocator& registry = locator());
    ~QuickResponseRepository() override;

    QCoro::Task<void> init(ProgressCallback onProgress) override;
    QCoro::Task<bool> initFromLocalStorage() override;
    QCoro::Task<void> clear(bool isUpdate = false) override;
    void setRebuildDone() override { _needsRebuild = false; }

    Observable<Lists>& quickResponseLists() override { return _quickResponseLists; }
    Observable<QuickResponseTreeData>& quickResponsesTree() override { return _quickResponsesTree; }
    Observable<Responses>& quickResponses() override { return _quickResponses; }

    bool isInitialized() const override { return _isInitialized; }
    bool needsRebuild() const override { return _needsRebuild; }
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
    void resyncAfterGap(std::chrono::milliseconds) override {}

private:
    template <typename T>
    using Pending = library_detail::PendingRequest<T>;
    using Handler = std::function<void(const QuickResponseDetailedData&)>;

    std::int64_t _userKey() const;
    bool _sessionIs(int session) const { return _sessionNumber == session; }
    std::vector<QuickResponseCategoryData>& _lists() { return *_quickResponseLists.value(); }

    // Waits for requests already issued, `_portionSize` at a time; fails with the first failure
    // of a group once the whole group has completed, leaving later groups unwaited.
    template <typename T>
    QCoro::Task<void> _loadByPortions(std::vector<Pending<T>>& requests,
                                      std::function<void(const T&)> everyFutureCallback = {});

    QCoro::Task<void> _loadDetailsInOrder(
        const QuickResponseCategoryData& list, const Handler& onArrival);
    void _recordDetailsFailure(const std::exception_ptr& failure) const;

    void _afterCategoryDataChanged();
    // Every item of every list with its path: the search sequence of the live changes.
    Responses _collectWithPaths();
    void _forgetBuilt();
    // Index of the first list with this id, or -1.
    std::ptrdiff_t _findList(std::int64_t listId) const;

    std::shared_ptr<IQuickResponsesTreeStore> _treeStore;
    std::shared_ptr<IQuickResponseStore> _responseStore;
    std::shared_ptr<IAuthorizationRepository> _authorization;
    std::shared_ptr<ApiService> _api;
    bool _sequentialDetails;

    Observable<Lists> _quickResponseLists;
    Observable<QuickResponseTreeData> _quickResponsesTree;
    Observable<Responses> _quickResponses;
    bool _isInitialized = false;
    bool _needsRebuild = false;
    int _portionSize = 100;
    int _sessionNumber = 0;
    // What the last builds made of each list, so that a live change builds again only the lists
    // it touched. An entry is for a list whose fields are equal and whose children are the very
    // same stored sequence (held here, so that identity cannot be taken over by another).
    struct BuiltTree {
        QuickResponseCategoryData flat;
        QuickResponseCategoryData tree;
    };
    struct PathedRun {
        QuickResponseCategoryData flat;
        // The list's items with their paths: _pathedFrom[offset, offset + count).
        std::size_t offset = 0;
        std::size_t count = 0;
        // No earlier list held one of its ids, so every path came from this list alone.
        bool selfContained = false;
    };
    std::vector<BuiltTree> _builtTrees;
    std::vector<PathedRun> _pathedRuns;
    Responses _pathedFrom;
    // Tells running downloads that this object is gone.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace talvora
