#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async.h"
#include "core/failure.h"
#include "store/auth_store/i_authorization_fields_store.h"
#include "store/auth_store/i_authorization_store.h"

namespace talvora::test {

// What reached the stores, in the order it got there.
struct StoreJournal {
    std::vector<std::string> entries;
};

// The two session stores in memory. Each write takes a short while on the loop, like a disk,
// so a caller that does not wait for it really goes on first. The same objects given to a new
// repository stand for the boxes read back after a restart.
class MemoryAuthorizationStore final : public IAuthorizationStore {
public:
    explicit MemoryAuthorizationStore(std::shared_ptr<StoreJournal> journal)
        : _journal(std::move(journal)) {}

    std::optional<AuthResponseData> held;
    bool failWrite = false;
    bool failClear = false;
    // Zero: the write ends without waiting, as when the protection key is already at hand.
    std::chrono::milliseconds writeTime{5};
    // While set, a write started does not end: a loaded machine may take any time.
    bool holdWrites = false;

    QCoro::Task<bool> init() override { co_return true; }
    QCoro::Task<void> write(AuthResponseData data) override {
        if (writeTime.count() > 0) co_await delay(writeTime);
        while (holdWrites) co_await delay(std::chrono::milliseconds(1));
        if (failWrite) throw PlainFailure("write to auth box error");
        held = std::move(data);
        _journal->entries.push_back("token written");
    }
    QCoro::Task<std::optional<AuthResponseData>> read() override {
        auto copy = held;  // co_return of a member would move from it
        co_return copy;
    }
    QCoro::Task<void> clear() override {
        if (failClear) throw PlainFailure("clear  auth box error");
        held.reset();
        _journal->entries.push_back("token cleared");
        co_return;
    }

private:
    std::shared_ptr<StoreJournal> _journal;
};

class MemoryAuthorizationFieldsStore final : public IAuthorizationFieldsStore {
public:
    explicit MemoryAuthorizationFieldsStore(std::shared_ptr<StoreJournal> journal)
        : _journal(std::move(journal)) {}

    std::optional<AuthRequest> held;
    std::chrono::milliseconds writeTime{5};
    bool holdWrites = false;  // as the token store's

    QCoro::Task<bool> init() override { co_return true; }
    QCoro::Task<void> write(AuthRequest request) override {
        co_await delay(writeTime);
        while (holdWrites) co_await delay(std::chrono::milliseconds(1));
        held = std::move(request);
        _journal->entries.push_back("fields written");
    }
    QCoro::Task<std::optional<AuthRequest>> read() override {
        auto copy = held;
        co_return copy;
    }

private:
    std::shared_ptr<StoreJournal> _journal;
};

}  // namespace talvora::test
