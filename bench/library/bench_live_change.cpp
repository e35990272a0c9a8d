// A live change on a large library: 20 lists of 500 items nested four deep. Each iteration edits
// one response and runs the whole common tail (paths, search sequence, tree); the store write is
// a no-op here.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "services/library/quick_response_repository.h"
#include "services/session/i_authorization_repository.h"
#include "store/quick_resp_store/i_quick_response_store.h"
#include "store/quick_responses_tree_store/i_quick_responses_tree_store.h"

namespace talvora {
namespace {

using Item = QuickResponseDetailedData;
using List = QuickResponseCategoryData;

template <typename Interface, typename Value>
class NullStore : public Interface {
public:
    QCoro::Task<void> init() override { co_return; }
    QCoro::Task<void> write(std::int64_t, Value) override { co_return; }
    QCoro::Task<std::optional<Value>> read(std::int64_t) override { co_return stored; }
    QCoro::Task<void> clear(std::int64_t) override { co_return; }
    std::optional<Value> stored;
};

class NoSession : public IAuthorizationRepository {
public:
    Observable<TokenRecord>& currentToken() override { return _token; }
    QCoro::Task<void> init() override { co_return; }
    QCoro::Task<TokenRecord> login(std::string, std::string, bool) override { co_return std::nullopt; }
    QCoro::Task<void> saveToken(AuthResponseData) override { co_return; }
    QCoro::Task<void> saveAuthFieldsData(AuthRequest) override { co_return; }
    QCoro::Task<std::optional<AuthRequest>> readAuthFieldsData() override { co_return std::nullopt; }
    QCoro::Task<TokenRecord> readToken() override { co_return std::nullopt; }
    QCoro::Task<void> refresh() override { co_return; }
    QCoro::Task<void> removeToken() override { co_return; }

private:
    Observable<TokenRecord> _token;
};

// Folders at three levels (every 125, 25 and 5 items), responses inside the innermost ones.
std::vector<List> largeLibrary(int lists, int itemsPerList) {
    std::vector<List> result;
    std::int64_t nextId = 1;
    for (int l = 0; l < lists; ++l) {
        std::vector<Item> items;
        std::optional<std::int64_t> level1, level2, level3;
        for (int i = 0; i < itemsPerList; ++i) {
            const std::int64_t id = nextId++;
            const std::string n = std::to_string(id);
            if (i % 125 == 0) {
                level1 = id;
                items.push_back(Item({.id = id, .name = "Folder " + n}));
            } else if (i % 25 == 1) {
                level2 = id;
                items.push_back(Item({.id = id, .name = "Section " + n, .parentId = level1}));
            } else if (i % 5 == 2) {
                level3 = id;
                items.push_back(Item({.id = id, .name = "Group " + n, .parentId = level2}));
            } else {
                items.push_back(Item({.id = id, .name = "Response " + n, .parentId = level3,
                                      .text = "Text of response " + n + " with some words about the price"}));
            }
        }
        result.push_back(List({.id = 1000 + l, .name = "List " + std::to_string(l), .children = Item::List(std::move(items))}));
    }
    return result;
}

void BM_LiveChange_20x500(benchmark::State& state) {
    auto treeStore = std::make_shared<NullStore<IQuickResponsesTreeStore, IQuickResponsesTreeStore::Lists>>();
    treeStore->stored = largeLibrary(20, 500);
    auto responseStore = std::make_shared<NullStore<IQuickResponseStore, IQuickResponseStore::Items>>();
    ServiceLocator registry("nix");
    QuickResponseRepository repository(treeStore, responseStore, std::make_shared<NoSession>(),
                                       BuildSettings::fromBuild(), registry);
    [](QuickResponseRepository& r) -> QCoro::Task<void> { co_await r.initFromLocalStorage(); }(repository);

    const auto target = (*repository.quickResponseLists().value())[10].children()->back();
    int round = 0;
    for (auto _ : state) {
        repository.editQuickResponse(1010, target.copyWith({.name = "Edited " + std::to_string(++round)}));
        benchmark::DoNotOptimize(repository.quickResponses().value());
    }
    state.counters["items"] = static_cast<double>(repository.quickResponses().value()->size());
}
BENCHMARK(BM_LiveChange_20x500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talvora

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
