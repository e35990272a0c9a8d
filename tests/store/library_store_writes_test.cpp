// How the library stores reach the disk: the writes of a burst coalesced into one, a task that
// completes only once its state is on the disk, failures reported once and written again,
// a folder that went away made anew, nothing pending lost when the store goes.

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#endif

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "store/adapters/parent_data_adapter.h"
#include "store/adapters/quick_response_detailed_data_adapter.h"
#include "store/box/box_store.h"
#include "store/quick_resp_store/quick_response_store.h"
#include "store/quick_responses_tree_store/quick_responses_tree_store.h"
#include "store/store_test_support.h"
#include "test_support.h"

namespace talvora {
namespace {

using namespace std::chrono_literals;
using Items = IQuickResponseStore::Items;

constexpr WriteCoalescer::Timing kSoon{.quiet = 10ms, .longest = 10min};

Items itemsNamed(const std::string& name, int count = 3) {
    Items items;
    for (int i = 0; i < count; ++i) {
        items.push_back(QuickResponseDetailedData(
            {.id = i + 1, .name = name + " " + std::to_string(i), .text = "Text of " + name}));
    }
    return items;
}

class LibraryStoreWritesTest : public ::testing::Test {
protected:
    LibraryStoreWritesTest() { boxes->init(folder.path()); }

    std::unique_ptr<QuickResponseStore> open(WriteCoalescer::Timing timing = kSoon) {
        auto store = std::make_unique<QuickResponseStore>(
            *boxes,
            CoalescedBox::Options{.timing = timing, .faults = [this](const std::string& text) {
                                      faults.push_back(text);
                                  }});
        test::await(store->init());
        return store;
    }

    // What a later start finds, through a store of its own.
    std::optional<Items> storedAfterRestart(std::int64_t key) {
        boxes = std::make_unique<box::BoxStore>();
        boxes->init(folder.path());
        return test::await(open()->read(key));
    }

    box::Box::Files files() const { return boxes->filesFor(QuickResponseStore::kBoxName); }

    box::test::TempFolder folder;
    std::unique_ptr<box::BoxStore> boxes = std::make_unique<box::BoxStore>();
    std::vector<std::string> faults;
};

TEST_F(LibraryStoreWritesTest, ABurstIsOneWriteOfItsLatestStateAndEachTaskEndsAfterIt) {
    auto store = open();
    std::vector<QCoro::Task<void>> writes;
    for (int n = 1; n <= 30; ++n)
        writes.push_back(store->write(42, itemsNamed("edit-" + std::to_string(n))));

    // Reads see the latest state at once; the disk has seen nothing yet.
    EXPECT_EQ(test::await(store->read(42)), itemsNamed("edit-30"));
    EXPECT_EQ(std::filesystem::file_size(files().data), 0u);

    test::await(std::move(writes.front()));
    EXPECT_TRUE(test::anyFileContains(folder.path(), "edit-30"));
    EXPECT_FALSE(test::anyFileContains(folder.path(), "edit-29"));
    for (std::size_t i = 1; i < writes.size(); ++i) test::await(std::move(writes[i]));

    store.reset();
    box::BoxStore reopened;
    reopened.init(folder.path());
    reopened.registerAdapter(std::make_shared<QuickResponseDetailedDataAdapter>());
    reopened.registerAdapter(std::make_shared<ParentDataAdapter>());
    const box::Box& box = reopened.openBox(QuickResponseStore::kBoxName);
    EXPECT_EQ(box.deletedEntries(), 0u);  // one frame: no superseded state ever reached the disk
    EXPECT_EQ(box.length(), 1u);
}

TEST_F(LibraryStoreWritesTest, AWriteWaitsForAPauseOrTheLongestDelayWhicheverComesFirst) {
    // Either interval alone brings the write: a test that waited on the other would time out.
    const WriteCoalescer::Timing timings[] = {{.quiet = 10ms, .longest = 10min},
                                              {.quiet = 10min, .longest = 10ms}};
    int round = 0;
    for (const auto& timing : timings) {
        SCOPED_TRACE(round);
        auto store = open(timing);
        const std::string name = "round-" + std::to_string(round++);
        test::await(store->write(1, itemsNamed(name)));
        EXPECT_TRUE(test::anyFileContains(folder.path(), name));
    }
}

TEST_F(LibraryStoreWritesTest, WhatIsPendingWhenTheStoreGoesIsWrittenFirst) {
    auto store = open({.quiet = 10min, .longest = 10min});
    auto write = store->write(5, itemsNamed("last words"));
    store.reset();
    EXPECT_EQ(storedAfterRestart(5), itemsNamed("last words"));
}

TEST_F(LibraryStoreWritesTest, ClearIsOnTheDiskWhenItCompletesAndOutranksAPendingWrite) {
    auto store = open({.quiet = 10min, .longest = 10min});
    auto kept = store->write(3, itemsNamed("kept"));
    auto dropped = store->write(4, itemsNamed("dropped"));
    test::await(store->clear(4));
    // Written at once, the clear carried what was pending along: no pause was waited for.
    test::await(std::move(kept));
    test::await(std::move(dropped));
    EXPECT_EQ(test::await(store->read(4)), std::nullopt);
    store.reset();
    EXPECT_EQ(storedAfterRestart(4), std::nullopt);
    EXPECT_EQ(storedAfterRestart(3), itemsNamed("kept"));
}

// A file size limit stands in for a full disk; Windows has none to set.
#if !defined(_WIN32)
TEST_F(LibraryStoreWritesTest, AFailedWriteIsReportedOnceKeptInMemoryAndWrittenWithTheNextChange) {
    auto store = open();
    test::await(store->write(1, itemsNamed("first")));

    // A file size limit makes the appends fail, as a full disk would.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = std::filesystem::file_size(files().data) + 16;
    setrlimit(RLIMIT_FSIZE, &limited);
    {
        test::LogCapture log;
        test::await(store->write(1, itemsNamed("second", 50)));
        test::await(store->write(1, itemsNamed("third", 50)));
        EXPECT_EQ(log.lines().size(), 1u) << log.joined();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);

    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("assistant_quick_response_box"), std::string::npos) << faults[0];
    EXPECT_NE(faults[0].find("File too large"), std::string::npos) << faults[0];
    EXPECT_EQ(test::await(store->read(1)), itemsNamed("third", 50));

    // The next change, to another key, brings the state that failed along.
    test::await(store->write(2, itemsNamed("other")));
    store.reset();
    EXPECT_EQ(storedAfterRestart(1), itemsNamed("third", 50));
    EXPECT_EQ(storedAfterRestart(2), itemsNamed("other"));
    EXPECT_EQ(faults.size(), 1u);
}
#endif

// Windows keeps a folder while a file in it is open, so it cannot go away under us there.
#if !defined(_WIN32)
TEST_F(LibraryStoreWritesTest, AFolderRemovedWhileRunningIsMadeAnewByTheNextWrite) {
    auto store = open();
    test::await(store->write(1, itemsNamed("before")));
    test::await(store->write(2, itemsNamed("untouched")));
    std::filesystem::remove_all(folder.path());

    test::await(store->write(1, itemsNamed("after")));
    EXPECT_TRUE(std::filesystem::exists(files().data));
    EXPECT_TRUE(std::filesystem::exists(files().lock));
    EXPECT_TRUE(faults.empty());
    store.reset();
    EXPECT_EQ(storedAfterRestart(1), itemsNamed("after"));
    EXPECT_EQ(storedAfterRestart(2), itemsNamed("untouched"));
}
#endif

}  // namespace
}  // namespace talvora
