/*
 * Stands in for a library with nothing stored, so that start-up and clearing can be tested without
 * a download. Loading from local storage is counted and answers false, init passes the preset
 * progress to its callback, and clear records its argument. No call fills the observables or
 * changes the initialized state.
 */
#pragma once

#include <vector>

#include "services/library/i_quick_response_repository.h"

namespace talvora::test {

// A library that is never cached and whose download reports one fixed progress.
class FakeLibrary final : public IQuickResponseRepository {
public:
    int loadings = 0;  // initial loadings requested (each first tries the local stores)
    // Public, so a test can change it before init or compare it with what was displayed.
    DownloadProgress reported{10, 3, 120, 40};

    QCoro::Task<void> init(ProgressCallback onProgress) override {
        // Runs before init returns to its caller, since QCoro tasks start eagerly.
        onProgress(reported);
        co_return;
    }
    QCoro::Task<bool> initFromLocalStorage() override {
        ++loadings;
        co_return false;
    }
    // Kept in call order: clear(true) then clear(false) leaves {true, false}.
    std::vector<bool> clears;  // isUpdate of each clearing

    QCoro::Task<void> clear(bool isUpdate) override {
        clears.push_back(isUpdate);
        co_return;
    }
    void setRebuildDone() override {}
    Observable<Lists>& quickResponseLists() override { return _lists; }
    Observable<QuickResponseTreeData>& quickResponsesTree() override { return _tree; }
    Observable<Responses>& quickResponses() override { return _responses; }
    // Stays false even after init completes.
    bool isInitialized() const override { return false; }
    bool needsRebuild() const override { return false; }
    void addQuickResponse(std::int64_t, const QuickResponseDetailedData&) override {}
    void editQuickResponse(std::int64_t, const QuickResponseDetailedData&) override {}
    void destroyQuickResponse(std::int64_t, std::int64_t) override {}
    void addCategory(const QuickResponseCategoryData&) override {}
    void editCategory(const QuickResponseCategoryData&) override {}
    void destroyCategory(std::int64_t) override {}

private:
    Observable<Lists> _lists{nullptr};
    Observable<QuickResponseTreeData> _tree{};
    Observable<Responses> _responses{nullptr};
};

}  // namespace talvora::test
