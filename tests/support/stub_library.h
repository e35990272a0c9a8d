/*
 * Answers the repository interface with fixed results: the tasks complete without waiting for
 * anything, edits are dropped, and the state queries say false. The three observables are handed
 * out by reference and are protected, so a derived library can publish through them to whoever
 * watches, without overriding the accessors.
 */
#pragma once

#include "services/library/i_quick_response_repository.h"

namespace talvora::test {

// A library that does nothing and holds nothing; test libraries override what they look at.
class StubLibrary : public IQuickResponseRepository {
public:
    QCoro::Task<void> init(ProgressCallback) override { co_return; }
    QCoro::Task<bool> initFromLocalStorage() override { co_return false; }
    QCoro::Task<void> clear(bool) override { co_return; }
    void setRebuildDone() override {}
    Observable<Lists>& quickResponseLists() override { return _lists; }
    Observable<QuickResponseTreeData>& quickResponsesTree() override { return _tree; }
    Observable<Responses>& quickResponses() override { return _responses; }
    bool isInitialized() const override { return false; }
    bool needsRebuild() const override { return false; }
    void addQuickResponse(std::int64_t, const QuickResponseDetailedData&) override {}
    void editQuickResponse(std::int64_t, const QuickResponseDetailedData&) override {}
    void destroyQuickResponse(std::int64_t, std::int64_t) override {}
    void addCategory(const QuickResponseCategoryData&) override {}
    void editCategory(const QuickResponseCategoryData&) override {}
    void destroyCategory(std::int64_t) override {}
    void resyncAfterGap(std::chrono::milliseconds) override {}

protected:
    // Two of these start from nullptr and the tree from a default value, so a reader must expect
    // null until a derived class sets something.
    Observable<Lists> _lists{nullptr};
    Observable<QuickResponseTreeData> _tree{};
    Observable<Responses> _responses{nullptr};
};

}  // namespace talvora::test
