// A burst of 1,000 live edits on a library of 100,000 items (200 lists of 500, texts of about
// 400 bytes), through the two library stores as the repository calls them: after every edit
// the whole lists go to the tree store and the whole search sequence to the responses store,
// each edit in a turn of the loop of its own. Measured:
//   - how long each edit holds the loop in the stores' calls, and how late a timer that fires
//     every 5 ms comes (what an Escape pressed during the burst would wait);
//   - the time from the first edit until every write has completed, that is, is on the disk;
//   - the tree box's size after the burst (and at most during it) against one copy of the
//     library.
// For comparison, a few edits written as the stores wrote before: the whole library appended
// and flushed on the loop at every edit.
// Usage: bench_burst [folder on the disk to measure] (default: a new one in the temporary folder)

#include <QCoreApplication>
#include <QCoroTask>
#include <QTimer>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "library_generator.h"
#include "store/box/box_store.h"
#include "store/quick_resp_store/quick_response_store.h"
#include "store/quick_responses_tree_store/quick_responses_tree_store.h"
#include "store/record_list_box.h"

namespace talvora {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Lists = std::vector<QuickResponseCategoryData>;
using Items = std::vector<QuickResponseDetailedData>;

constexpr std::size_t kLists = 200;
constexpr std::size_t kItemsPerList = 500;
constexpr std::size_t kTextBytes = 400;
constexpr int kEdits = 1000;
constexpr int kEditsBefore = 5;
constexpr std::int64_t kUser = 1542;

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

// Every item that has a text is a response; its path is that of the list.
Items responsesOf(const Lists& lists) {
    Items responses;
    for (const auto& list : lists) {
        for (const auto& item : *list.children()) {
            if (item.text()) responses.push_back(item.copyWith({.path = *list.name()}));
        }
    }
    return responses;
}

// The state the repository holds, edited one response at a time.
struct Library {
    Lists lists;
    Items responses;

    void edit(int n) {
        const std::size_t l = static_cast<std::size_t>(n) % lists.size();
        std::vector<QuickResponseDetailedData> children(lists[l].children()->begin(),
                                                        lists[l].children()->end());
        auto target = std::find_if(children.begin(), children.end(),
                                   [](const auto& item) { return item.text().has_value(); });
        const std::string text = "Edited " + std::to_string(n) + ": " + *target->text();
        *target = target->copyWith({.text = text});
        const std::int64_t id = target->id();
        lists[l] =
            lists[l].copyWith({.children = QuickResponseCategoryData::List(std::move(children))});
        for (auto& response : responses) {
            if (response.id() == id) response = response.copyWith({.text = text});
        }
    }
};

struct Burst {
    std::vector<double> storeCalls;   // ms per edit in the two write calls
    std::vector<double> preparation;  // ms per edit to copy what the calls are given
    std::vector<double> lateness;     // ms by which each 5 ms tick came late
    double applied = 0;               // ms from the first edit until the last one returned
    double durable = 0;               // ms from the first edit until every write completed
    std::uintmax_t largestTreeBox = 0;
    std::uintmax_t treeBoxAfter = 0;
};

QCoro::Task<void> counted(QCoro::Task<void> write, int& done) {
    co_await std::move(write);
    ++done;
}

Burst runBurst(const fs::path& folder, Library library, std::uintmax_t& oneCopy) {
    box::BoxStore boxes;
    boxes.init(folder);
    const fs::path treeFile = boxes.filesFor(QuickResponsesTreeStore::kBoxName).data;
    QuickResponsesTreeStore tree(boxes);
    QuickResponseStore responses(boxes);
    int done = 0;
    const auto spinUntil = [&](int count) {
        while (done < count) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    };
    [](QuickResponsesTreeStore& t, QuickResponseStore& r) -> QCoro::Task<void> {
        co_await t.init();
        co_await r.init();
    }(tree, responses);
    counted(tree.write(kUser, library.lists), done);
    counted(responses.write(kUser, library.responses), done);
    spinUntil(2);
    oneCopy = fs::file_size(treeFile);

    Burst burst;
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
            burst.largestTreeBox = std::max(burst.largestTreeBox, fs::file_size(treeFile, ignored));
        }
    });

    done = 0;
    int edited = 0;
    const auto start = Clock::now();
    std::function<void()> nextEdit = [&] {
        const auto before = Clock::now();
        library.edit(edited);
        Lists lists = library.lists;
        Items items = library.responses;
        const auto calling = Clock::now();
        counted(tree.write(kUser, std::move(lists)), done);
        counted(responses.write(kUser, std::move(items)), done);
        const auto after = Clock::now();
        burst.preparation.push_back(ms(calling - before));
        burst.storeCalls.push_back(ms(after - calling));
        if (++edited < kEdits) {
            QTimer::singleShot(0, nextEdit);
        } else {
            burst.applied = ms(after - start);
        }
    };
    last = Clock::now();
    tick.start();
    QTimer::singleShot(0, nextEdit);
    spinUntil(2 * kEdits);
    burst.durable = ms(Clock::now() - start);
    tick.stop();
    burst.treeBoxAfter = fs::file_size(treeFile);
    burst.largestTreeBox = std::max(burst.largestTreeBox, burst.treeBoxAfter);
    return burst;
}

// The stores before: each edit encodes the whole lists and appends and flushes them on the loop.
std::vector<double> runBefore(const fs::path& folder, Library library) {
    box::BoxStore boxes;
    boxes.init(folder);
    QuickResponsesTreeStore registering(boxes);  // registers the record adapters
    [](QuickResponsesTreeStore& t) -> QCoro::Task<void> { co_await t.init(); }(registering);
    box::Box& box = boxes.openBox("bench_before_tree_box");
    std::vector<double> perEdit;
    for (int n = 0; n < kEditsBefore; ++n) {
        library.edit(n);
        const auto before = Clock::now();
        box.put(std::uint32_t{kUser},
                record_list_box::toValue(std::make_shared<const Lists>(library.lists)));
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
    Library library;
    library.lists = bench::makeLists(kLists, kItemsPerList, 7, kTextBytes);
    library.responses = responsesOf(library.lists);
    std::printf("library: %zu lists, %zu items, %zu responses\n", library.lists.size(),
                kLists * kItemsPerList, library.responses.size());

    std::uintmax_t oneCopy = 0;
    const Burst burst = runBurst(folder / "burst", library, oneCopy);
    const std::vector<double> before = runBefore(folder / "before", library);
    std::printf("load average after: %s\n\n", loadAverage().c_str());

    std::printf("one copy of the library in the tree box: %.1f MB\n", oneCopy / 1e6);
    std::printf("edits: %d, each in its own turn of the loop\n", kEdits);
    const auto sum = [](const std::vector<double>& values) {
        double total = 0;
        for (double value : values) total += value;
        return total / 1000;
    };
    std::printf("store calls per edit (ms): median %.3f, p99 %.3f, max %.3f; %.1f s in all\n",
                percentile(burst.storeCalls, 0.5), percentile(burst.storeCalls, 0.99),
                percentile(burst.storeCalls, 1.0), sum(burst.storeCalls));
    std::printf(
        "copying the lists and the search sequence per edit (ms): median %.1f, max %.1f; %.1f s "
        "in all\n",
        percentile(burst.preparation, 0.5), percentile(burst.preparation, 1.0),
        sum(burst.preparation));
    std::printf("5 ms tick late by (ms): median %.1f, p99 %.1f, max %.1f (%zu ticks)\n",
                percentile(burst.lateness, 0.5), percentile(burst.lateness, 0.99),
                percentile(burst.lateness, 1.0), burst.lateness.size());
    std::printf("from the first edit until the last one is applied: %.2f s\n",
                burst.applied / 1000);
    std::printf("from the first edit until every write is on the disk: %.2f s\n",
                burst.durable / 1000);
    std::printf("tree box after the burst: %.1f MB (%.2f copies), at most %.1f MB (%.2f copies)\n",
                burst.treeBoxAfter / 1e6, double(burst.treeBoxAfter) / double(oneCopy),
                burst.largestTreeBox / 1e6, double(burst.largestTreeBox) / double(oneCopy));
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
