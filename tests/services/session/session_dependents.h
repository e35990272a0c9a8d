/*
 * Gives the session's tests a library and a push service that do no work of their own. The calls a
 * session makes on them, clearing the library and starting or clearing push, go as text into the
 * `StoreJournal` that the memory stores also write to, so a test can see their order among the
 * store writes. Library members that would load or change data throw, so a session that begins to
 * use them is noticed, while plain state queries get a fixed answer.
 */
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "services/library/i_quick_response_repository.h"
#include "services/push/i_pusher_service.h"
#include "services/session/memory_auth_stores.h"

namespace talvora::test {

// The library as the session sees it: only clear matters; it notes how it was called.
class RecordingLibrary final : public IQuickResponseRepository {
public:
    explicit RecordingLibrary(std::shared_ptr<StoreJournal> journal)
        : _journal(std::move(journal)) {}

    // The two texts keep the calls apart, so a test can tell from the journal which value of
    // `isUpdate` was passed.
    QCoro::Task<void> clear(bool isUpdate) override {
        _journal->entries.push_back(isUpdate ? "library cleared with its boxes"
                                             : "library cleared");
        co_return;
    }

    // As this is a coroutine, the throw is held in the task and comes out where the task is
    // awaited; in the plain members below it reaches the caller directly.
    QCoro::Task<void> init(ProgressCallback) override {
        _unused();
        co_return;
    }
    QCoro::Task<bool> initFromLocalStorage() override {
        _unused();
        co_return false;
    }
    void setRebuildDone() override {}
    Observable<Lists>& quickResponseLists() override { return _lists; }
    // No return is needed although a reference is promised, because `_unused` is `[[noreturn]]`.
    Observable<QuickResponseTreeData>& quickResponsesTree() override { _unused(); }
    Observable<Responses>& quickResponses() override { return _responses; }
    bool isInitialized() const override { return false; }
    bool needsRebuild() const override { return false; }
    void addQuickResponse(std::int64_t, const QuickResponseDetailedData&) override { _unused(); }
    void editQuickResponse(std::int64_t, const QuickResponseDetailedData&) override { _unused(); }
    void destroyQuickResponse(std::int64_t, std::int64_t) override { _unused(); }
    void addCategory(const QuickResponseCategoryData&) override { _unused(); }
    void editCategory(const QuickResponseCategoryData&) override { _unused(); }
    void destroyCategory(std::int64_t) override { _unused(); }
    void resyncAfterGap(std::chrono::milliseconds) override { _unused(); }

private:
    [[noreturn]] static void _unused() { throw std::logic_error("not used by the session"); }
    std::shared_ptr<StoreJournal> _journal;
    Observable<Lists> _lists{nullptr};
    Observable<Responses> _responses{nullptr};
};

class RecordingPusher final : public IPusherService {
public:
    explicit RecordingPusher(std::shared_ptr<StoreJournal> journal)
        : _journal(std::move(journal)) {}

    QCoro::Task<void> start() override {
        _journal->entries.push_back("push started");
        co_return;
    }
    // Accepted silently and not journaled, so tests that compare entries are not affected by it.
    void initChannel(std::int64_t, const std::string&) override {}
    QCoro::Task<void> clear() override {
        _journal->entries.push_back("push cleared");
        co_return;
    }
    Observable<bool>& livePaused() override { return _paused; }

private:
    std::shared_ptr<StoreJournal> _journal;
    Observable<bool> _paused{false};
};

}  // namespace talvora::test
