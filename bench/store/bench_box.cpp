// The library box against SQLite on the same 10,000 items (20 lists, nested folders, texts of
// about 400 bytes): writing the whole library durably, and opening it again with every record
// decoded. Plus the price of one durable write. Medians of repeated single runs, wall time.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "store/adapters/parent_data_adapter.h"
#include "store/adapters/quick_response_detailed_data_adapter.h"
#include "store/adapters/quick_responses_tree_data_adapter.h"
#include "store/box/box_store.h"
#include "store/record_list_box.h"

namespace talvora {
namespace {

// Folders count towards the 500 as well as replies. The product, 10,000, is what both decoding
// benchmarks check their result against.
constexpr std::size_t kLists = 20;
constexpr std::size_t kItemsPerList = 500;
constexpr std::size_t kTextBytes = 400;

// Adds whole words until the text has at least the given number of bytes, so it can run over by
// part of a word but never cuts a UTF-8 character. The length is in bytes: a Cyrillic letter
// counts as two.
std::string words(std::mt19937& random, std::size_t bytes) {
    static const std::vector<std::string> vocabulary = {
        "price", "delivery", "order", "refund", "obrigado", "entrega", "pedido", "доставка",
        "заказ", "спасибо", "support", "account", "payment", "status", "olá", "привет"};
    std::string text;
    while (text.size() < bytes) {
        if (!text.empty()) text += ' ';
        text += vocabulary[random() % vocabulary.size()];
    }
    return text;
}

// Lists in flat shape as the tree box keeps them: 4 folders, 4 in each, 4 in each of those, the
// rest responses in the innermost folders, every item with its path and list id.
std::vector<QuickResponseCategoryData> makeLibrary() {
    // The fixed seed gives the same texts in each run, so timings of different runs compare the
    // same data.
    std::mt19937 random(11);
    std::vector<QuickResponseCategoryData> lists;
    // Runs on across lists, folders and replies. The ids must stay unique over the whole library,
    // because they are the primary key of the SQLite items table, where a repeated id would
    // replace a row.
    std::int64_t nextId = 1;
    for (std::size_t l = 0; l < kLists; ++l) {
        const auto listId = static_cast<std::int64_t>(l + 1);
        const std::string listName = "List " + std::to_string(listId);
        std::vector<QuickResponseDetailedData> items;
        // The places the next level goes into, each with its id and full path. The first is the
        // list itself, which has no parent id, so the top folders of list 1 get a null parentId
        // and the path "List 1".
        std::vector<std::pair<std::optional<std::int64_t>, std::string>> parents{{std::nullopt, listName}};
        for (int depth = 0; depth < 3; ++depth) {
            std::vector<std::pair<std::optional<std::int64_t>, std::string>> folders;
            for (const auto& [parentId, path] : parents) {
                for (int k = 0; k < 4; ++k) {
                    const std::int64_t id = nextId++;
                    const std::string name = "Folder " + std::to_string(id);
                    // An item's path names what contains it, not the item itself. In list 1,
                    // Folder 5 has the path "List 1 > Folder 1", and its own children get "List 1
                    // > Folder 1 > Folder 5".
                    items.push_back(QuickResponseDetailedData(
                        {.id = id, .name = name, .sort = k, .parentId = parentId, .path = path,
                         .parentCategoryId = listId}));
                    folders.emplace_back(id, path + " > " + name);
                }
            }
            // The level just made becomes the parents of the next: 4, then 16, then 64 folders, 84
            // in all. After the last round only the 64 innermost are left here.
            parents = std::move(folders);
        }
        // Fills the list up to 500 items, so 416 replies follow the 84 folders. They are dealt out
        // in turn over the 64 folders: the first 32 get seven each, the others six.
        for (std::size_t k = 0; items.size() < kItemsPerList; ++k) {
            const auto& [parentId, path] = parents[k % parents.size()];
            const std::int64_t id = nextId++;
            // Dereferencing parentId relies on the rounds above having replaced the list's own
            // entry, the only one without an id.
            items.push_back(QuickResponseDetailedData({.id = id,
                                                       .name = "Reply " + std::to_string(id),
                                                       .sort = static_cast<std::int64_t>(k),
                                                       .parentId = parentId,
                                                       .parent = Parent(*parentId, "Folder"),
                                                       .text = words(random, kTextBytes),
                                                       .keywords = "price",
                                                       .path = path,
                                                       .parentCategoryId = listId}));
        }
        lists.push_back(QuickResponseCategoryData({.id = listId, .name = listName, .sort = 0,
                                                   .permission = "all",
                                                   .children = QuickResponseCategoryData::List(std::move(items))}));
    }
    return lists;
}

// Built at the first call and then shared, so the box and SQLite are given the same records.
const std::vector<QuickResponseCategoryData>& library() {
    static const auto lists = makeLibrary();
    return lists;
}

// On the temporary folder's disk (not a memory file system, or syncing would cost nothing);
// removed when the program ends.
std::filesystem::path scratch() {
    struct Folder {
        std::filesystem::path path;
        ~Folder() {
            // With an error code the removal reports failure without throwing, which a destructor
            // running at program exit must not do.
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    // The lambda's result is constructed directly in the static, with no temporary Folder whose
    // destructor would delete the new directory straight away.
    static const Folder folder = [] {
        // mkdtemp writes the final name over the X characters in place, so it needs a string it
        // can modify.
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-box-XXXXXX").string();
        return Folder{mkdtemp(pattern.data())};
    }();
    return folder.path;
}

// Each call gives a new store over the same scratch folder, so a box written through one store can
// be read through the next. The adapters cover the three record types in the library: lists, items
// and the parent of a reply.
std::unique_ptr<box::BoxStore> makeStore() {
    auto boxes = std::make_unique<box::BoxStore>();
    boxes->init(scratch());
    boxes->setMessageSink([](const std::string&) {});
    boxes->registerAdapter(std::make_shared<QuickResponsesTreeDataAdapter>());
    boxes->registerAdapter(std::make_shared<QuickResponseDetailedDataAdapter>());
    boxes->registerAdapter(std::make_shared<ParentDataAdapter>());
    return boxes;
}

const char* const kBox = "bench_tree_box";

// Leaves the box with one record, the library under key 1. The store is destroyed on return, so a
// reader has to open the box again from its files.
void writeBox() {
    auto boxes = makeStore();
    boxes->deleteBoxFromDisk(kBox);
    boxes->openBox(kBox).put(
        std::uint32_t{1},
        record_list_box::toValue(
            std::make_shared<const std::vector<QuickResponseCategoryData>>(library())));
}

// Deleting the old box, opening a new one and copying the library happen with the clock paused.
// Timed are the conversion to a box value, the put, and the destruction of the store and the copy
// at the end of the loop body.
void BM_BoxWrite(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto boxes = makeStore();
        boxes->deleteBoxFromDisk(kBox);
        box::Box& box = boxes->openBox(kBox);
        auto lists = std::make_shared<const std::vector<QuickResponseCategoryData>>(library());
        state.ResumeTiming();
        box.put(std::uint32_t{1}, record_list_box::toValue(lists));
    }
}

void BM_BoxOpenAndDecode(benchmark::State& state) {
    writeBox();
    std::size_t items = 0;
    for (auto _ : state) {
        // A new store in each iteration, so that opening the box is part of the time and no state
        // of an earlier store object is reused.
        auto boxes = makeStore();
        const box::Box& box = boxes->openBox(kBox);
        // The key must be the one writeBox uses; the result is dereferenced without a check.
        const auto lists =
            record_list_box::fromValue<QuickResponseCategoryData>(*box.get(std::uint32_t{1}));
        // Starts again in each iteration, so the check after the loop sees the count of the last
        // pass and not a sum over several.
        items = 0;
        for (const auto& list : lists) items += list.children()->size();
        benchmark::DoNotOptimize(items);
    }
    // A read that loses records would look fast, so a count other than 10,000 ends the program
    // instead of giving a time.
    if (items != kLists * kItemsPerList) throw std::logic_error("box lost items");
}

// SQLite in WAL mode with full syncs, one row per item holding its JSON.
class Database {
public:
    explicit Database(const std::filesystem::path& path) {
        if (sqlite3_open(path.c_str(), &_db) != SQLITE_OK) throw std::runtime_error("sqlite open");
        // The journal mode is stored in the database file, but the synchronous setting belongs to
        // the connection, so it has to be set at each open.
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
    }
    // Statements must be finalized before this, or sqlite3_close refuses to close. Closing the
    // last connection also moves the write-ahead log into the main file, which the benchmarks that
    // open a Database inside their loop pay for.
    ~Database() { sqlite3_close(_db); }
    void exec(const char* sql) {
        if (sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(_db));
        }
    }
    // The caller owns the statement and must finalize it before the Database is destroyed.
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(_db));
        }
        return statement;
    }

private:
    sqlite3* _db = nullptr;
};

const std::filesystem::path& databasePath() {
    static const auto path = scratch() / "bench.sqlite";
    return path;
}

void removeDatabase() {
    // In WAL mode the database can consist of three files, and a log left behind must not meet a
    // new main file. Removing a file that does not exist is no error here. No Database may be open
    // on the path at this point.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(databasePath().string() + suffix);
    }
}

void writeDatabase(const std::vector<QuickResponseCategoryData>& lists) {
    Database db(databasePath());
    db.exec("CREATE TABLE IF NOT EXISTS lists (id INTEGER PRIMARY KEY, json BLOB)");
    db.exec("CREATE TABLE IF NOT EXISTS items (id INTEGER PRIMARY KEY, list INTEGER, json BLOB)");
    // One transaction around all 10,020 rows, so the commit is synced once and not once per row.
    db.exec("BEGIN");
    sqlite3_stmt* insertList = db.prepare("INSERT OR REPLACE INTO lists VALUES (?, ?)");
    sqlite3_stmt* insertItem = db.prepare("INSERT OR REPLACE INTO items VALUES (?, ?, ?)");
    for (const auto& list : lists) {
        const std::string json = list.copyWith({.children = absent}).toJson().dump();
        sqlite3_bind_int64(insertList, 1, list.id());
        // SQLite copies the bytes when they are bound. A reset keeps the bindings, so without the
        // copy the statement would still point to json after it has been destroyed.
        sqlite3_bind_blob(insertList, 2, json.data(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
        sqlite3_step(insertList);
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(insertList);
        // Items get rows of their own with the list's id beside them, by which the reader puts
        // them back under their list.
        for (const auto& item : *list.children()) {
            const std::string itemJson = item.toJson().dump();
            sqlite3_bind_int64(insertItem, 1, item.id());
            sqlite3_bind_int64(insertItem, 2, list.id());
            sqlite3_bind_blob(insertItem, 3, itemJson.data(), static_cast<int>(itemJson.size()), SQLITE_TRANSIENT);
            sqlite3_step(insertItem);
            sqlite3_reset(insertItem);
        }
    }
    sqlite3_finalize(insertList);
    sqlite3_finalize(insertItem);
    db.exec("COMMIT");
}

// Only the removal of the old files is untimed. Opening, creating the tables, encoding the JSON,
// committing and closing all count.
void BM_SqliteWrite(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        removeDatabase();
        state.ResumeTiming();
        writeDatabase(library());
    }
}

void BM_SqliteOpenAndDecode(benchmark::State& state) {
    removeDatabase();
    writeDatabase(library());
    std::size_t items = 0;
    for (auto _ : state) {
        Database db(databasePath());
        // Items are read first and grouped by list id, so each list can take its children as soon
        // as its own row is decoded.
        std::unordered_map<std::int64_t, std::vector<QuickResponseDetailedData>> children;
        sqlite3_stmt* selectItems = db.prepare("SELECT list, json FROM items");
        while (sqlite3_step(selectItems) == SQLITE_ROW) {
            // The pointer is valid only until the next step on this statement, so the JSON is
            // parsed before the loop goes on.
            const auto* json = static_cast<const char*>(sqlite3_column_blob(selectItems, 1));
            children[sqlite3_column_int64(selectItems, 0)].push_back(QuickResponseDetailedData::fromJson(
                nlohmann::json::parse(json, json + sqlite3_column_bytes(selectItems, 1))));
        }
        sqlite3_finalize(selectItems);
        std::vector<QuickResponseCategoryData> lists;
        sqlite3_stmt* selectLists = db.prepare("SELECT id, json FROM lists ORDER BY id");
        while (sqlite3_step(selectLists) == SQLITE_ROW) {
            const auto* json = static_cast<const char*>(sqlite3_column_blob(selectLists, 1));
            // The id is the primary key, so each group is moved out once. A list without items
            // would get an empty vector, which the look-up creates.
            lists.push_back(QuickResponseCategoryData::fromJson(
                                nlohmann::json::parse(json, json + sqlite3_column_bytes(selectLists, 1)))
                                .copyWith({.children = QuickResponseCategoryData::List(
                                               std::move(children[sqlite3_column_int64(selectLists, 0)]))}));
        }
        sqlite3_finalize(selectLists);
        items = 0;
        for (const auto& list : lists) items += list.children()->size();
        benchmark::DoNotOptimize(items);
    }
    if (items != kLists * kItemsPerList) throw std::logic_error("sqlite lost items");
}

// One durable write of a token-sized record: append and fdatasync.
void BM_BoxDurablePut(benchmark::State& state) {
    auto boxes = makeStore();
    boxes->deleteBoxFromDisk("bench_small_box");
    box::Box& box = boxes->openBox("bench_small_box");
    const box::Value value(std::string(200, 't'));
    std::uint32_t key = 0;
    // Keys run from 0 to 49 and then repeat. With the 50 iterations registered below, each key is
    // written once into the new box and no record is replaced.
    for (auto _ : state) box.put(key++ % 50, value);
}

// The same append without waiting for the disk: what durability costs is the difference.
void BM_AppendWithoutSync(benchmark::State& state) {
    const auto path = scratch() / "bench_append.bin";
    std::filesystem::remove(path);
    box::BoxFile file(path, box::BoxFile::Mode::createReadWrite);
    const std::vector<std::uint8_t> frame(222, 0x5a);  // the size of the frame above
    // The offset is kept by hand so that each write lands behind the last: 0, 222, 444 and so on,
    // 11,100 bytes after 50 writes.
    std::uint64_t end = 0;
    for (auto _ : state) {
        file.writeAt(end, frame.data(), frame.size());
        end += frame.size();
    }
}

// One durable single-row write in SQLite (WAL, synchronous=FULL), for comparison.
void BM_SqliteDurableRow(benchmark::State& state) {
    // Each repetition calls this function again, and the plain CREATE TABLE below would fail if
    // the table were still there.
    removeDatabase();
    Database db(databasePath());
    db.exec("CREATE TABLE small (id INTEGER PRIMARY KEY, json BLOB)");
    sqlite3_stmt* insert = db.prepare("INSERT OR REPLACE INTO small VALUES (?, ?)");
    const std::string value(200, 't');
    std::int64_t key = 0;
    for (auto _ : state) {
        sqlite3_bind_int64(insert, 1, key++ % 50);
        // SQLite keeps the pointer and makes no copy, which holds because value stays unchanged
        // and alive until the statement is finalized.
        sqlite3_bind_blob(insert, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
        // No transaction is open, so each step commits by itself and, with synchronous=FULL, syncs
        // the log.
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
}

// One iteration per repetition makes each of the nine results a single whole run, from which the
// aggregates, the median among them, are formed. Real time is used because waiting for the disk
// takes no processor time.
BENCHMARK(BM_BoxWrite)->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteWrite)->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxOpenAndDecode)->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteOpenAndDecode)->Iterations(1)->Repetitions(9)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
// Single writes are short, so each repetition averages 50 of them.
BENCHMARK(BM_BoxDurablePut)->Iterations(50)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendWithoutSync)->Iterations(50)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteDurableRow)->Iterations(50)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace talvora

BENCHMARK_MAIN();
