// Tree assembly for 20 lists of 500 items, folders nested four deep, and the paths of every item.

#include <benchmark/benchmark.h>

#include "domain/tree/quick_response_paths.h"
#include "domain/tree/quick_response_tree.h"
#include "library_generator.h"

using namespace talvora;

namespace {

const std::vector<QuickResponseCategoryData>& sharedLists() {
    static const auto lists = bench::makeLists(20, 500);
    return lists;
}

void BM_RebuildTree(benchmark::State& state) {
    const auto& lists = sharedLists();
    for (auto _ : state) {
        auto tree = rebuildQuickResponseTree(lists);
        benchmark::DoNotOptimize(&tree);
    }
}
BENCHMARK(BM_RebuildTree)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// The path of every item through one index, as filling the response sequence needs.
void BM_PathsOfEveryItem(benchmark::State& state) {
    const auto& lists = sharedLists();
    for (auto _ : state) {
        const QuickResponsePaths paths(lists);
        for (const auto& list : lists)
            for (const auto& item : *list.children()) {
                auto path = paths.pathTo(item.id());
                benchmark::DoNotOptimize(path.data());
            }
    }
}
BENCHMARK(BM_PathsOfEveryItem)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
