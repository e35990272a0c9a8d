// A writer process killed with SIGKILL at random moments: every write it saw complete must be
// there when the box is opened again, whatever the kill interrupted (an append, a compaction).

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>

#include "store/box/box_test_support.h"
#include "store/box/box_store.h"

namespace talvora::box {
namespace {

constexpr std::uint32_t kKeys = 7;

[[noreturn]] void runWriter(const std::filesystem::path& folder, std::int64_t first, int reportTo) {
    BoxStore store;
    store.setMessageSink([](const std::string&) {});
    store.init(folder);
    Box& box = store.openBox("crash");
    for (std::int64_t i = first;; ++i) {
        const auto key = static_cast<std::uint32_t>(i % kKeys);
        // Alternate sizes so that frames, and the cut points inside them, differ.
        if (i % 3 == 0) {
            box.put(key, Value(Value::List{Value(i), Value(std::string(static_cast<std::size_t>(i % 900), 'x'))}));
        } else {
            box.put(key, Value(i));
        }
        if (write(reportTo, &i, sizeof i) != sizeof i) _exit(2);
    }
}

std::int64_t storedNumber(const Value& value) {
    return value.kind() == Value::Kind::list ? value.asList()[0].asInt() : value.asInt();
}

TEST(BoxCrashTest, EveryCompletedWriteSurvivesAKillAtAnyMoment) {
    test::TempFolder folder;
    std::mt19937 random(20240611);
    std::map<std::uint32_t, std::int64_t> completed;  // key -> last write seen complete
    std::int64_t next = 0;

    // Which write of the coming round compacts, as the box seen before it predicts.
    std::size_t deletedBefore = 0;
    std::set<std::uint32_t> keysBefore;
    const auto compactingWrite = [&] {
        std::size_t dead = deletedBefore;
        std::set<std::uint32_t> present = keysBefore;
        for (int write = 1;; ++write) {
            const auto key = static_cast<std::uint32_t>((next + write - 1) % kKeys);
            if (!present.insert(key).second) ++dead;
            if (dead > 60) return write;
        }
    };

    for (int round = 0; round < 16; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            close(fds[0]);
            runWriter(folder.path(), next, fds[1]);
        }
        close(fds[1]);
        // Let the writer get some writes done, then kill it a random moment later. Every other
        // round stops just before the write that triggers a compaction, so that kills land in
        // compactions as well as in appends.
        const int target = round % 2 == 1 ? compactingWrite() - 1
                                          : std::uniform_int_distribution<int>(1, 130)(random);
        std::int64_t reported = 0;
        for (int seen = 0; seen < target; ++seen) {
            pollfd ready{fds[0], POLLIN, 0};
            ASSERT_EQ(poll(&ready, 1, 10'000), 1) << "the writer made no progress";
            ASSERT_EQ(read(fds[0], &reported, sizeof reported), static_cast<ssize_t>(sizeof reported));
            completed[static_cast<std::uint32_t>(reported % kKeys)] = reported;
            next = reported + 1;
        }
        usleep(std::uniform_int_distribution<useconds_t>(0, round % 2 == 1 ? 25'000 : 8'000)(random));
        kill(writer, SIGKILL);
        int status = 0;
        waitpid(writer, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";

        while (read(fds[0], &reported, sizeof reported) == sizeof reported) {
            completed[static_cast<std::uint32_t>(reported % kKeys)] = reported;
            next = reported + 1;
        }
        close(fds[0]);
        // The write in flight may or may not have landed; numbers never repeat across rounds.
        next += kKeys;

        BoxStore store;
        store.setMessageSink([](const std::string&) {});
        store.init(folder.path());
        Box& box = store.openBox("crash");
        for (const auto& [key, number] : completed) {
            const Value* value = box.get(key);
            ASSERT_NE(value, nullptr) << "key " << key << " lost in round " << round;
            const std::int64_t stored = storedNumber(*value);
            EXPECT_GE(stored, number) << "key " << key << " went back in round " << round;
            EXPECT_EQ(stored % kKeys, key);
        }
        deletedBefore = box.deletedEntries();
        keysBefore.clear();
        for (const auto& key : box.keys()) keysBefore.insert(std::get<std::uint32_t>(key));
    }
    EXPECT_FALSE(completed.empty());

}

}  // namespace
}  // namespace talvora::box
