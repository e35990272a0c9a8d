#pragma once

#include <QCoroTask>
#include <map>
#include <optional>

#include "devserver_process.h"
#include "services/session/i_authorization_repository.h"
#include "store/quick_resp_store/i_quick_response_store.h"
#include "store/quick_responses_tree_store/i_quick_responses_tree_store.h"

namespace talvora::test {

// In-memory stand-ins for the two library stores; they count writes per key.
template <typename Interface, typename Value>
class MemoryStore : public Interface {
public:
    QCoro::Task<void> init() override { co_return; }
    using Interface::write;
    QCoro::Task<void> write(std::int64_t key, std::shared_ptr<const Value> value) override {
        entries[key] = *value;
        ++writes;
        co_return;
    }
    QCoro::Task<std::optional<Value>> read(std::int64_t key) override {
        const auto found = entries.find(key);
        if (found == entries.end()) co_return std::nullopt;
        co_return found->second;
    }
    QCoro::Task<void> clear(std::int64_t key) override {
        entries.erase(key);
        co_return;
    }

    std::map<std::int64_t, Value> entries;
    int writes = 0;
};

using MemoryTreeStore = MemoryStore<IQuickResponsesTreeStore, IQuickResponsesTreeStore::Lists>;
// Also keeps what it is handed to share in place of its own copy.
class MemoryResponseStore : public MemoryStore<IQuickResponseStore, IQuickResponseStore::Items> {
public:
    void shareEqual(std::int64_t key, std::shared_ptr<const Items> items) override {
        shared[key] = std::move(items);
    }

    std::map<std::int64_t, std::shared_ptr<const Items>> shared;
};

// Holds a token record and nothing else.
class TokenOnlyAuthorization : public IAuthorizationRepository {
public:
    explicit TokenOnlyAuthorization(TokenRecord token = std::nullopt) : _token(std::move(token)) {}

    Observable<TokenRecord>& currentToken() override { return _token; }
    QCoro::Task<void> init() override { co_return; }
    QCoro::Task<TokenRecord> login(std::string, std::string, bool) override {
        co_return std::nullopt;
    }
    QCoro::Task<void> saveToken(AuthResponseData token) override {
        _token.set(std::move(token));
        co_return;
    }
    QCoro::Task<void> saveAuthFieldsData(AuthRequest) override { co_return; }
    QCoro::Task<std::optional<AuthRequest>> readAuthFieldsData() override {
        co_return std::nullopt;
    }
    QCoro::Task<TokenRecord> readToken() override { co_return _token.value(); }
    QCoro::Task<void> refresh() override { co_return; }
    QCoro::Task<void> removeToken() override {
        _token.set(std::nullopt);
        co_return;
    }

private:
    Observable<TokenRecord> _token;
};

// The stand-in service started with the smallest library it makes, emptied for the demo operator,
// so that each test builds exactly the shape it needs.
inline QStringList oneListLibrary() { return {"--library", "generated:1:0:0"}; }
inline bool emptyDemoLibrary(DevServerProcess& server) {
    const auto lists = server.request("GET", "v1/quickResponseLists", nullptr, server.demoToken());
    if (!lists.ok()) return false;
    for (const auto& list : lists.body["data"]) {
        if (!server.deleteList(DevServerProcess::demoUserId, list["id"].get<qint64>()).ok())
            return false;
    }
    return true;
}

}  // namespace talvora::test
