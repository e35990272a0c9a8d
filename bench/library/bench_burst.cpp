// A burst of 1,000 live edits on a library of 100,000 items (200 lists of 500, folders nested
// four deep, texts of about 400 bytes), through what a live change really runs: the repository,
// the quick-responses state holder listening to it (search index, tree) and the two library
// stores on the disk. Each edit comes in a turn of the loop of its own, as push messages do.
// Measured:
//   - how late a timer that should fire every 5 ms comes (what an Escape pressed during the
//     burst would wait), and how long each edit's turn of the loop takes;
//   - the time from the first edit until the last one is in what the views show (the search
//     finds it), and until every write is on the disk;
//   - the tree box's size after the burst (and at most during it) against one copy of the
//     library.
// For comparison, a few edits written as the stores wrote before: the whole library appended
// and flushed on the loop at every edit.
// Usage: bench_burst [folder on the disk to measure] (default: a new one in the temporary folder)

#include <stdlib.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/quick_responses/quick_responses_bloc.h"
#include "core/build_settings.h"
#include "core/locator.h"
#include "domain/tree/library_snapshot_builder.h"
#include "fixed_session.h"
#include "library_generator.h"
#include "services/library/quick_response_repository.h"
#include "store/box/box_store.h"
#include "store/quick_resp_store/quick_response_store.h"
#include "store/quick_responses_tree_store/quick_responses_tree_store.h"
#include "store/record_list_box.h"

namespace talvora {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Lists = std::vector<QuickResponseCategoryData>;
using Item = QuickResponseDetailedData;

constexpr std::size_t kLists = 200;
constexpr std::size_t kItemsPerList = 500;
constexpr std::size_t kTextBytes = 400;
constexpr int kEdits = 1000;
constexpr int kEditsBefore = 5;
constexpr std::int64_t kSignedOut = 0;

double ms(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    return values[index];
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void spinUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

template <typename Store>
std::shared_ptr<Store> openedStore(box::BoxStore& boxes) {
    auto store = std::make_shared<Store>(boxes);
    bool opened = false;
    [](Store& s, bool& done) -> QCoro::Task<void> {
        co_await s.init();
        done = true;
    }(*store, opened);
    spinUntil([&] { return opened; });
    return store;
}

// The stores on the disk, holding the library as a download leaves it, and everything a live
// change runs through, loaded from them.
struct Scene {
    explicit Scene(const fs::path& folder, const Lists& lists) {
        boxes.init(folder);
        treeStore = openedStore<QuickResponsesTreeStore>(boxes);
        responseStore = openedStore<QuickResponseStore>(boxes);
        int written = 0;
        const auto count = [](QCoro::Task<void> write, int& done) -> QCoro::Task<void> {
            co_await std::move(write);
            ++done;
        };
        count(treeStore->write(kSignedOut, lists), written);
        count(responseStore->write(kSignedOut, LibrarySnapshotBuilder::responsesOf(lists)),
              written);
        spinUntil([&] { return written == 2; });
        treeFile = boxes.filesFor(QuickResponsesTreeStore::kBoxName).data;

        repository = std::make_shared<QuickResponseRepository>(
            treeStore, responseStore, std::make_shared<bench::FixedSession>(),
            BuildSettings::fromBuild(), registry);
        bloc = std::make_unique<QuickResponsesBloc>(repository);
        bool loaded = false;
        [](QuickResponseRepository& r, bool& done) -> QCoro::Task<void> {
            co_await r.initFromLocalStorage();
            done = true;
        }(*repository, loaded);
        spinUntil([&] { return loaded; });
    }

    // Writes what is pending and closes the boxes.
    void close() {
        treeStore->close();
        responseStore->close();
    }

    ServiceLocator registry{"nix"};
    box::BoxStore boxes;
    fs::path treeFile;
    std::shared_ptr<QuickResponsesTreeStore> treeStore;
    std::shared_ptr<QuickResponseStore> responseStore;
    std::shared_ptr<QuickResponseRepository> repository;
    std::unique_ptr<QuickResponsesBloc> bloc;
};

struct Burst {
    std::vector<double> turns;     // ms each edit's own turn of the loop took
    std::vector<double> lateness;  // ms by which each 5 ms tick came late
    double applied = 0;            // ms from the first edit until the search finds the last one
    double durable = 0;            // ms from the first edit until every write is on the disk
    std::uintmax_t oneCopy = 0;
    std::uintmax_t largestTreeBox = 0;
    std::uintmax_t treeBoxAfter = 0;
};

// The edits: a response of each list in turn gets a new text that names the edit.
std::vector<std::pair<std::int64_t, Item>> editsOf(const Lists& lists) {
    std::vector<std::pair<std::int64_t, Item>> edits;
    for (int n = 0; n < kEdits; ++n) {
        const auto& list = lists[static_cast<std::size_t>(n) % lists.size()];
        const auto& children = *list.children();
        std::size_t seen = 0;
        const std::size_t wanted = static_cast<std::size_t>(n) / lists.size();
        for (const auto& item : children) {
            if (!item.text() || seen++ < wanted) continue;
            edits.emplace_back(list.id(), item.copyWith({.text = "burst edit " + std::to_string(n) +
                                                                 " " + *item.text()}));
            break;
        }
    }
    return edits;
}

Burst runBurst(const fs::path& folder, const Lists& lists) {
    Scene scene(folder, lists);
    Burst burst;
    burst.oneCopy = fs::file_size(scene.treeFile);
    const auto edits = editsOf(lists);

    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(5);
    auto last = Clock::now();
    int ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        burst.lateness.push_back(std::max(0.0, ms(now - last) - 5.0));
        last = now;
        if (++ticks % 20 == 0) {
            std::error_code ignored;
            burst.largestTreeBox =
                std::max(burst.largestTreeBox, fs::file_size(scene.treeFile, ignored));
        }
    });

    std::size_t edited = 0;
    std::function<void()> nextEdit = [&] {
        const auto before = Clock::now();
        const auto& [listId, item] = edits[edited];
        scene.repository->editQuickResponse(listId, item);
        burst.turns.push_back(ms(Clock::now() - before));
        if (++edited < edits.size()) QTimer::singleShot(0, nextEdit);
    };
    // Applied once the search covers what the repository published after the last edit; the
    // ticks go on until then, so a build on the loop at the end is measured too.
    bool applied = false;
    const auto start = Clock::now();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (applied || edited < edits.size() || !scene.bloc->searchIsCurrent()) return;
        applied = true;
        burst.applied = ms(Clock::now() - start);
    });
    last = start;
    tick.start();
    QTimer::singleShot(0, nextEdit);
    spinUntil([&] { return applied; });
    tick.stop();
    const std::string lastText = "burst edit " + std::to_string(kEdits - 1) + " ";
    if (scene.bloc->search(lastText).size() != 1) std::printf("THE LAST EDIT IS NOT FOUND\n");
    scene.close();
    burst.durable = ms(Clock::now() - start);
    burst.treeBoxAfter = fs::file_size(scene.treeFile);
    burst.largestTreeBox = std::max(burst.largestTreeBox, burst.treeBoxAfter);
    return burst;
}

// The stores before: each edit encodes the whole lists and appends and flushes them on the loop.
std::vector<double> runBefore(const fs::path& folder, const Lists& lists) {
    box::BoxStore boxes;
    boxes.init(folder);
    openedStore<QuickResponsesTreeStore>(boxes);  // registers the record adapters
    box::Box& box = boxes.openBox("bench_before_tree_box");
    std::vector<double> perEdit;
    for (int n = 0; n < kEditsBefore; ++n) {
        const auto before = Clock::now();
        box.put(std::uint32_t{0}, record_list_box::toValue(std::make_shared<const Lists>(lists)));
        perEdit.push_back(ms(Clock::now() - before));
    }
    return perEdit;
}

int run(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    fs::path folder;
    if (argc > 1) {
        folder = argv[1];
        fs::create_directories(folder);
    } else {
        std::string pattern = (fs::temp_directory_path() / "bench-burst-XXXXXX").string();
        folder = mkdtemp(pattern.data());
    }
    std::printf("load average before: %s\n", loadAverage().c_str());
    const Lists lists = bench::makeLists(kLists, kItemsPerList, 7, kTextBytes);
    std::printf("library: %zu lists, %zu items, %zu responses\n", lists.size(),
                kLists * kItemsPerList, LibrarySnapshotBuilder::responsesOf(lists)->size());

    const Burst burst = runBurst(folder / "burst", lists);
    const std::vector<double> before = runBefore(folder / "before", lists);
    std::printf("load average after: %s\n\n", loadAverage().c_str());

    const auto seconds = [](const std::vector<double>& values) {
        double total = 0;
        for (double value : values) total += value;
        return total / 1000;
    };
    std::printf("one copy of the library in the tree box: %.1f MB\n", burst.oneCopy / 1e6);
    std::printf("edits: %d, each in its own turn of the loop\n", kEdits);
    std::printf("an edit's turn of the loop (ms): median %.3f, p99 %.3f, max %.3f; %.1f s in all\n",
                percentile(burst.turns, 0.5), percentile(burst.turns, 0.99),
                percentile(burst.turns, 1.0), seconds(burst.turns));
    std::printf("5 ms tick late by (ms): median %.1f, p99 %.1f, max %.1f (%zu ticks)\n",
                percentile(burst.lateness, 0.5), percentile(burst.lateness, 0.99),
                percentile(burst.lateness, 1.0), burst.lateness.size());
    std::printf("from the first edit until the search finds the last one: %.2f s\n",
                burst.applied / 1000);
    std::printf("from the first edit until every write is on the disk: %.2f s\n",
                burst.durable / 1000);
    std::printf("tree box after the burst: %.1f MB (%.2f copies), at most %.1f MB (%.2f copies)\n",
                burst.treeBoxAfter / 1e6, double(burst.treeBoxAfter) / double(burst.oneCopy),
                burst.largestTreeBox / 1e6, double(burst.largestTreeBox) / double(burst.oneCopy));
    std::printf(
        "before, the whole lists appended and flushed on the loop per edit (ms): median %.0f, "
        "max %.0f (%d edits)\n",
        percentile(before, 0.5), percentile(before, 1.0), kEditsBefore);
    if (argc <= 1) fs::remove_all(folder);
    return 0;
}

}  // namespace
}  // namespace talvora

int main(int argc, char** argv) { return talvora::run(argc, argv); }
