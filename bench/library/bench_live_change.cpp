// A live change on a large library: 20 lists of 500 items nested four deep, responses with texts
// of about 400 bytes. Each iteration edits one response (its name and text) and runs the whole
// common tail: paths, the search sequence and the quick-responses state holder's search index,
// the tree. The store write is a no-op here.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "app/quick_responses/quick_responses_bloc.h"
#include "domain/search/search_index.h"
#include "domain/tree/library_snapshot_builder.h"
#include "fixed_session.h"
#include "library_generator.h"
#include "services/library/quick_response_repository.h"
#include "store/quick_resp_store/i_quick_response_store.h"
#include "store/quick_responses_tree_store/i_quick_responses_tree_store.h"

namespace talvora {
namespace {

using Item = QuickResponseDetailedData;

template <typename Interface, typename Value>
class NullStore : public Interface {
public:
    QCoro::Task<void> init() override { co_return; }
    using Interface::write;
    QCoro::Task<void> write(std::int64_t, std::shared_ptr<const Value>) override { co_return; }
    QCoro::Task<std::optional<Value>> read(std::int64_t) override { co_return stored; }
    QCoro::Task<void> clear(std::int64_t) override { co_return; }
    std::optional<Value> stored;
};

constexpr std::size_t textBytes = 400;

struct Library {
    Library() {
        auto lists = std::make_shared<
            NullStore<IQuickResponsesTreeStore, IQuickResponsesTreeStore::Lists>>();
        lists->stored = bench::makeLists(20, 500, 7, textBytes);
        treeStore = lists;
        responseStore =
            std::make_shared<NullStore<IQuickResponseStore, IQuickResponseStore::Items>>();
        repository = std::make_shared<QuickResponseRepository>(
            treeStore, responseStore, std::make_shared<bench::FixedSession>(),
            BuildSettings::fromBuild(), registry);
        bloc = std::make_unique<QuickResponsesBloc>(repository);
        [](QuickResponseRepository& r) -> QCoro::Task<void> {
            co_await r.initFromLocalStorage();
        }(*repository);
    }

    // The responses (items nobody names as parent) of list `l`.
    std::vector<Item> responsesOf(std::size_t l) const {
        const auto& children = *(*repository->quickResponseLists().value())[l].children();
        std::vector<Item> found;
        for (const auto& item : children)
            if (item.text()) found.push_back(item);
        return found;
    }

    ServiceLocator registry{"nix"};
    std::shared_ptr<IQuickResponsesTreeStore> treeStore;
    std::shared_ptr<IQuickResponseStore> responseStore;
    std::shared_ptr<QuickResponseRepository> repository;
    std::unique_ptr<QuickResponsesBloc> bloc;
};

// Edits a different response each time, list after list, with a new name and a new text.
void BM_LiveChange_20x500(benchmark::State& state) {
    Library library;
    const auto& lists = *library.repository->quickResponseLists().value();
    std::vector<std::vector<Item>> targets;
    for (std::size_t l = 0; l < lists.size(); ++l) targets.push_back(library.responsesOf(l));
    // The first change after a load from the store builds the index from nothing; it is measured
    // on its own below.
    library.repository->editQuickResponse(lists[0].id(), targets[0][0]);
    QCoreApplication::sendPostedEvents();

    std::size_t round = 0;
    for (auto _ : state) {
        const std::size_t l = round % lists.size();
        const Item& target = targets[l][round / lists.size() % targets[l].size()];
        const std::string n = std::to_string(++round);
        library.repository->editQuickResponse(
            lists[l].id(),
            target.copyWith({.name = "Edited " + n, .text = *target.text() + " edited " + n}));
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(library.repository->quickResponses().value());
    }
    state.counters["items"] =
        static_cast<double>(library.repository->quickResponses().value()->size());
    if (library.bloc->search("edited " + std::to_string(round)).size() != 1)
        state.SkipWithError("the last edit is not found by the search");
}
BENCHMARK(BM_LiveChange_20x500)->Unit(benchmark::kMillisecond);

// The first change after a load from the store: nothing built before is shared with the loaded
// lists, so every path, every list's tree and the whole search index are built anew.
void BM_FirstLiveChangeAfterLoad_20x500(benchmark::State& state) {
    Library library;
    auto& treeStore =
        static_cast<NullStore<IQuickResponsesTreeStore, IQuickResponsesTreeStore::Lists>&>(
            *library.treeStore);
    auto& responseStore = static_cast<NullStore<IQuickResponseStore, IQuickResponseStore::Items>&>(
        *library.responseStore);
    unsigned round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Two decodings of one library, as the two stores give them: equal values, no shared text.
        treeStore.stored = bench::makeLists(20, 500, 7, textBytes);
        std::vector<Item> responses;
        for (const auto& list : bench::makeLists(20, 500, 7, textBytes))
            for (const auto& item : *list.children())
                if (item.text()) responses.push_back(item);
        responseStore.stored = std::move(responses);
        [](QuickResponseRepository& r) -> QCoro::Task<void> {
            co_await r.initFromLocalStorage();
        }(*library.repository);
        const std::size_t l = round % 20;
        const Item target = library.responsesOf(l)[0];
        const std::int64_t listId = (*library.repository->quickResponseLists().value())[l].id();
        state.ResumeTiming();
        library.repository->editQuickResponse(
            listId, target.copyWith({.name = "Edited " + std::to_string(++round)}));
        QCoreApplication::sendPostedEvents();
        benchmark::DoNotOptimize(library.repository->quickResponses().value());
    }
}
BENCHMARK(BM_FirstLiveChangeAfterLoad_20x500)->Unit(benchmark::kMillisecond)->Iterations(10);

// The snapshot builder alone: the tree and the search sequence after one list changed, with the
// earlier build of the other 19 lists to reuse.
void BM_SnapshotAfterOneListChanged_20x500(benchmark::State& state) {
    auto lists = bench::makeLists(20, 500, 7, textBytes);
    LibrarySnapshotBuilder builder;
    builder.tree(lists);
    builder.everyItemWithPath(lists);
    std::size_t round = 0;
    for (auto _ : state) {
        const std::size_t l = round++ % lists.size();
        auto children = lists[l].children()->toVector();
        children.front() = children.front().copyWith({.name = "Edited " + std::to_string(round)});
        lists[l] =
            lists[l].copyWith({.children = QuickResponseDetailedData::List(std::move(children))});
        benchmark::DoNotOptimize(builder.tree(lists));
        benchmark::DoNotOptimize(builder.everyItemWithPath(lists));
    }
}
BENCHMARK(BM_SnapshotAfterOneListChanged_20x500)->Unit(benchmark::kMillisecond);

// The search index over the same 10,000 items built with nothing to reuse: the cost after a
// download or a load from the store.
void BM_SearchIndexFromNothing_20x500(benchmark::State& state) {
    Library library;
    const auto& lists = *library.repository->quickResponseLists().value();
    library.repository->editQuickResponse(lists[0].id(), library.responsesOf(0)[0]);
    QCoreApplication::sendPostedEvents();
    const auto& responses = library.repository->quickResponses().value();
    // Copies of every record with texts and names of their own, so nothing is shared.
    auto fresh = std::make_shared<std::vector<Item>>();
    for (const auto& item : *responses)
        fresh->push_back(item.copyWith({.name = std::string(item.name()), .text = item.text()}));
    const SearchIndex::Responses unshared = std::move(fresh);
    for (auto _ : state) {
        const SearchIndex index(unshared);
        benchmark::DoNotOptimize(&index);
    }
}
BENCHMARK(BM_SearchIndexFromNothing_20x500)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talvora

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
