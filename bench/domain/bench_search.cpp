// Search over 100,000 responses of about 400 bytes (mixed Latin and Cyrillic): one query per
// keystroke as the operator types, against memchr over the same number of bytes for a byte that
// never occurs (the floor of any one-pass search).
//
//   bench_search                     run the benchmarks
//   bench_search --dump-corpus=FILE  write the texts and names, one per line, for the ripgrep
//   script

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "domain/search/search_index.h"
#include "domain/search/unicode_lower_case.h"
#include "library_generator.h"

using namespace talvora;

namespace {

constexpr std::size_t responseCount = 100'000;
constexpr std::size_t textBytes = 400;

const SearchIndex& sharedIndex() {
    static const SearchIndex index(bench::makeResponses(responseCount, textBytes));
    return index;
}

// The bytes one pass of the search reads: every lower-cased text and name with a separator.
const std::string& sharedBytes() {
    static const std::string bytes = [] {
        std::string all;
        for (const auto& response : *sharedIndex().responses()) {
            all += toUnicodeLowerCase(*response.text());
            all += '\0';
            all += toUnicodeLowerCase(response.name());
            all += '\0';
        }
        return all;
    }();
    return bytes;
}

// What the operator types, one keystroke after another, and a query that matches nothing.
const char* const keystrokes[] = {"p",   "pr",   "pri",   "pric",   "price",    "д",     "до",
                                  "дос", "дост", "доста", "достав", "доставка", "PRICE", "zqxj"};

void BM_SearchKeystroke(benchmark::State& state) {
    const auto& index = sharedIndex();
    const std::string_view query = keystrokes[state.range(0)];
    state.SetLabel(std::string(query));
    std::size_t matches = 0;
    for (auto _ : state) {
        auto found = index.matchIndexes(query);
        matches = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["matches"] = static_cast<double>(matches);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sharedBytes().size()));
}
BENCHMARK(BM_SearchKeystroke)
    ->DenseRange(0, std::size(keystrokes) - 1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

void BM_MemchrFloor(benchmark::State& state) {
    const auto& bytes = sharedBytes();
    for (auto _ : state) {
        const void* hit = std::memchr(bytes.data(), 0x01, bytes.size());
        benchmark::DoNotOptimize(hit);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_MemchrFloor)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// With the matching records copied out, as the result list receives them.
void BM_SearchWithResults(benchmark::State& state) {
    const auto& index = sharedIndex();
    const std::string_view query = keystrokes[state.range(0)];
    state.SetLabel(std::string(query));
    for (auto _ : state) {
        auto found = index.search(query);
        benchmark::DoNotOptimize(found.data());
    }
}
BENCHMARK(BM_SearchWithResults)
    ->Arg(4)
    ->Arg(11)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Once per new sequence of responses, not per keystroke. Copies with texts and names of their
// own, as after a load from the store: nothing is taken from an earlier index.
void BM_BuildIndex(benchmark::State& state) {
    auto copies = std::make_shared<std::vector<QuickResponseDetailedData>>();
    for (const auto& response : *sharedIndex().responses())
        copies->push_back(
            response.copyWith({.name = std::string(response.name()), .text = response.text()}));
    const SearchIndex::Responses responses = std::move(copies);
    for (auto _ : state) {
        SearchIndex index(responses);
        benchmark::DoNotOptimize(&index);
    }
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// After a live change of one response: the index built before is alive, and every other
// response still carries the same text and name objects.
void BM_RebuildIndexAfterOneEdit(benchmark::State& state) {
    SearchIndex current = sharedIndex();
    std::size_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto edited =
            std::make_shared<std::vector<QuickResponseDetailedData>>(*current.responses());
        auto& target = (*edited)[(round * 7919) % edited->size()];
        target = target.copyWith({.text = *target.text() + " edited " + std::to_string(++round)});
        const SearchIndex::Responses responses = std::move(edited);
        state.ResumeTiming();
        SearchIndex next = SearchIndex::rebuiltFrom(current, responses);
        current = std::move(next);
    }
    state.counters["fresh"] = static_cast<double>(current.freshResponses());
}
BENCHMARK(BM_RebuildIndexAfterOneEdit)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

bool dumpCorpus(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    for (const auto& response : *sharedIndex().responses())
        out << *response.text() << '\n' << response.name() << '\n';
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    constexpr std::string_view dumpFlag = "--dump-corpus=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.substr(0, dumpFlag.size()) == dumpFlag)
            return dumpCorpus(std::string(argument.substr(dumpFlag.size()))) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
