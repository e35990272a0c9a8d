// The box files: frames, recovery, compaction, locking, keys, clearing, deletion.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#endif

#include <string>
#include <vector>

#include "store/box/box_test_support.h"
#include "store/box/box_error.h"
#include "store/box/box_store.h"

#include <zlib.h>

namespace talvora::box {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What the worked example has to write: the first frame puts Folder{7, "A"} under key 3, the
// second deletes key 3. The first four bytes are the length of the whole frame, low byte first:
// 0x20 is 32 and 0x0d is 13, the sizes of the two arrays. The deletion frame has a key and no
// value.
const Bytes kParentFrame = {0x20, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x23, 0x02,
                            0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1c, 0x40, 0x02,
                            0x04, 0x01, 0x00, 0x00, 0x00, 0x41, 0x99, 0x54, 0x3e, 0x3a};
const Bytes kDeletionFrame = {0x0d, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00,
                              0x00, 0x00, 0x17, 0x5c, 0xf3, 0x05};

// Keeps one store in a folder of its own and collects the messages it sends. An empty list tells a
// test that opening found nothing to repair. Stores that a test makes for itself begin without the
// adapter registered here.
class BoxTest : public ::testing::Test {
protected:
    BoxTest() {
        store.init(folder.path());
        store.registerAdapter(std::make_shared<test::FolderAdapter>());
        store.setMessageSink([this](const std::string& message) { messages.push_back(message); });
    }

    // Forces the content to be read from the file again instead of from memory. The returned
    // reference replaces those taken before the close.
    Box& reopen(const std::string& name = "sample") {
        store.closeBox(name);
        return store.openBox(name);
    }

    Bytes dataBytes(const std::string& name = "sample") {
        return test::readFile(store.filesFor(name).data);
    }

    test::TempFolder folder;
    BoxStore store;
    std::vector<std::string> messages;
};

TEST_F(BoxTest, WorkedExampleComesOutByteForByte) {
    Box& box = store.openBox("sample");
    box.put(std::uint32_t{3}, Value::record(test::Folder{7, "A"}));
    EXPECT_EQ(dataBytes(), kParentFrame);

    // Deleting appends a frame and leaves the first one in place. Reopening replays both in order,
    // which is how the box ends up empty.
    box.deleteKey(std::uint32_t{3});
    Bytes both = kParentFrame;
    both.insert(both.end(), kDeletionFrame.begin(), kDeletionFrame.end());
    EXPECT_EQ(dataBytes(), both);

    // Deleting a key that is not there writes nothing.
    box.deleteKey(std::uint32_t{3});
    box.deleteKey(std::string("never"));
    EXPECT_EQ(dataBytes(), both);
    EXPECT_TRUE(reopen().isEmpty());
}

TEST_F(BoxTest, ContentSurvivesReopeningInKeyOrder) {
    Box& box = store.openBox("Sample");  // names are used in lower case
    box.put(std::string("b"), Value("text b"));
    box.put(std::uint32_t{10}, Value(1.5));
    box.put(std::string("a"), Value(Value::Map{{Value("locale"), Value("pt")}}));
    box.put(std::uint32_t{2}, Value::record(test::Folder{1, "x"}));
    box.put(std::uint32_t{0}, Value("first"));
    box.put(std::uint32_t{0}, Value("second"));  // two frames; the later one wins
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "sample.tbox"));

    Box& again = reopen();
    // Integer keys come first in ascending order, then text keys in theirs, whatever the order of
    // the puts.
    EXPECT_EQ(again.keys(), (std::vector<BoxKey>{std::uint32_t{0}, std::uint32_t{2},
                                                 std::uint32_t{10}, std::string("a"),
                                                 std::string("b")}));
    EXPECT_EQ(*again.get(std::uint32_t{0}), Value("second"));
    EXPECT_EQ(again.get(std::string("a"))->find("locale")->asText(), "pt");
    EXPECT_EQ(*again.get(std::uint32_t{2})->recordAs<test::Folder>(), (test::Folder{1, "x"}));
    EXPECT_EQ(*again.first(), Value("second"));
    EXPECT_EQ(again.get(std::uint32_t{1}), nullptr);
    EXPECT_TRUE(messages.empty());
}

TEST_F(BoxTest, AutomaticKeysFollowTheHighestIntegerKeySeen) {
    Box& box = store.openBox("sample");
    EXPECT_EQ(box.add(Value("a")), 0u);
    EXPECT_EQ(box.add(Value("b")), 1u);
    box.put(std::uint32_t{10}, Value("c"));
    box.deleteKey(std::uint32_t{10});
    // Key 10 has been deleted but still counts, so the next key is 11. After reopening it is 12,
    // which shows that the counter is rebuilt from the file; clearing starts it at 0 again.
    EXPECT_EQ(box.add(Value("d")), 11u);
    EXPECT_EQ(reopen().add(Value("e")), 12u);

    Box& again = store.openBox("sample");
    EXPECT_EQ(again.clear(), 4u);
    EXPECT_TRUE(dataBytes().empty());
    EXPECT_EQ(again.add(Value("after clear")), 0u);
    EXPECT_EQ(reopen().length(), 1u);
}

TEST_F(BoxTest, TruncatedLastFrameIsCutAwayOnce) {
    Box& box = store.openBox("sample");
    box.put(std::uint32_t{0}, Value("kept"));
    box.put(std::uint32_t{1}, Value("also kept"));
    const auto whole = dataBytes().size();
    box.put(std::uint32_t{2}, Value("cut"));
    store.closeBox("sample");
    Bytes bytes = dataBytes();
    bytes.pop_back();
    test::writeFile(store.filesFor("sample").data, bytes);

    Box& recovered = store.openBox("sample");
    EXPECT_EQ(messages, std::vector<std::string>{"Recovering corrupted box."});
    EXPECT_EQ(recovered.keys(), (std::vector<BoxKey>{std::uint32_t{0}, std::uint32_t{1}}));
    // The file itself is cut back to the end of the second frame. Otherwise the frame for key 3
    // would follow the broken one and be lost at the next opening, and the recovery message would
    // come again.
    EXPECT_EQ(dataBytes().size(), whole);

    // New frames follow the last whole one.
    recovered.put(std::uint32_t{3}, Value("new"));
    Box& again = reopen();
    EXPECT_EQ(again.length(), 3u);
    EXPECT_EQ(*again.get(std::uint32_t{3}), Value("new"));
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(BoxTest, FlippedByteDropsItsFrameAndEveryLaterOne) {
    Box& box = store.openBox("sample");
    box.put(std::uint32_t{0}, Value("zero"));
    const auto firstEnd = dataBytes().size();
    box.put(std::uint32_t{1}, Value("one"));
    box.put(std::uint32_t{2}, Value("two"));
    store.closeBox("sample");
    Bytes bytes = dataBytes();
    bytes[firstEnd + 12] ^= 0x01;  // inside the text of frame 1
    test::writeFile(store.filesFor("sample").data, bytes);

    Box& recovered = store.openBox("sample");
    // Frame 2 is undamaged, yet it goes too: reading stops at the first frame whose checksum does
    // not match, and the file is cut there, at firstEnd.
    EXPECT_EQ(recovered.keys(), (std::vector<BoxKey>{std::uint32_t{0}}));
    EXPECT_EQ(dataBytes().size(), firstEnd);
    EXPECT_EQ(messages, std::vector<std::string>{"Recovering corrupted box."});
}

TEST_F(BoxTest, ImplausibleLengthsEndTheLog) {
    // In turn: too few bytes for a four-byte length, a length of 7, which is too small for a
    // frame, and a length of 0x7fffffff, or 2147483647, far beyond the end of the file. Each has
    // to end the log without being used as a size to read.
    for (const Bytes& tail : {Bytes{1, 2, 3}, Bytes{7, 0, 0, 0, 0, 0, 0, 0}, Bytes{0xff, 0xff, 0xff, 0x7f, 0}}) {
        Box& box = store.openBox("sample");
        box.clear();
        box.put(std::uint32_t{5}, Value(true));
        store.closeBox("sample");
        Bytes bytes = dataBytes();
        const auto good = bytes.size();
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        test::writeFile(store.filesFor("sample").data, bytes);
        EXPECT_EQ(store.openBox("sample").length(), 1u);
        EXPECT_EQ(dataBytes().size(), good);
    }
}

TEST_F(BoxTest, SixtyFirstOverwriteCompactsToOneFrame) {
    Box& box = store.openBox("sample");
    box.put(std::uint32_t{0}, Value(std::int64_t{0}));
    const auto frame = dataBytes().size();
    // The integers take the same room, so 61 puts make 61 equal frames, of which 60 are dead.
    // Compaction needs more than 60 dead entries, and the next put brings the 61st.
    for (int i = 1; i <= 60; ++i) box.put(std::uint32_t{0}, Value(std::int64_t{i}));
    EXPECT_EQ(dataBytes().size(), frame * 61);  // 60 dead entries: not yet

    box.put(std::uint32_t{0}, Value(std::int64_t{61}));
    EXPECT_EQ(dataBytes().size(), frame);
    EXPECT_EQ(box.deletedEntries(), 0u);
    EXPECT_FALSE(std::filesystem::exists(store.filesFor("sample").compaction));

    // Offsets were rewritten: later frames append after the copied one and all reads agree.
    box.put(std::uint32_t{1}, Value(std::int64_t{1}));
    Box& again = reopen();
    EXPECT_EQ(*again.get(std::uint32_t{0}), Value(std::int64_t{61}));
    EXPECT_EQ(again.length(), 2u);
}

TEST_F(BoxTest, ManyLiveEntriesKeepTheRatioFromCompacting) {
    Box& box = store.openBox("sample");
    std::vector<std::pair<BoxKey, Value>> entries;
    for (std::uint32_t key = 0; key < 500; ++key) entries.emplace_back(key, Value(std::int64_t{key}));
    box.putAll(entries);
    // These 70 dead entries pass the count of 60 that mattered in the test above, yet the file
    // stays as it is unless the share of dead entries is high enough as well.
    for (std::uint32_t key = 0; key < 70; ++key) box.put(key, Value("changed"));
    // 70 dead over 500 live is below the ratio.
    EXPECT_EQ(box.deletedEntries(), 70u);
    box.deleteAll({std::uint32_t{100}, std::uint32_t{101}});
    EXPECT_EQ(box.deletedEntries(), 72u);

    // Compaction keeps file order and content.
    box.compact();
    EXPECT_EQ(box.deletedEntries(), 0u);
    Box& again = reopen();
    EXPECT_EQ(again.length(), 498u);
    EXPECT_EQ(*again.get(std::uint32_t{3}), Value("changed"));
    EXPECT_EQ(*again.get(std::uint32_t{499}), Value(std::int64_t{499}));
}

// A file size limit stands in for a full disk; Windows has none to set.
#if !defined(_WIN32)
TEST_F(BoxTest, DeadBytesBeyondTheLiveOnesCompactALargeValueWrittenAgainWithoutAThirdCopy) {
    Box& box = store.openBox("sample");
    const std::string large(40 * 1024, 'x');
    box.put(std::uint32_t{0}, Value(large + "1"));
    // Entries of this size are judged by bytes. Two copies have one dead and one live, which is
    // even; a third would leave two dead beside one live. The small entries above pile up 60 dead
    // without this rule taking hold.
    const auto frame = dataBytes().size();
    box.put(std::uint32_t{0}, Value(large + "2"));
    EXPECT_EQ(dataBytes().size(), 2 * frame);  // dead as many bytes as live: not yet

    // The third copy is never written: the change goes straight into a compacted file, so a
    // disk with room for little more than two copies takes it.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error that the box can handle.
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Room for two copies and 100 bytes, while appending a third copy would need 3 * frame. Just
    // the soft limit is lowered, so it can be raised again afterwards.
    limited.rlim_cur = 2 * frame + 100;
    setrlimit(RLIMIT_FSIZE, &limited);
    EXPECT_NO_THROW(box.put(std::uint32_t{0}, Value(large + "3")));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(dataBytes().size(), frame);
    EXPECT_EQ(box.fileBytes(), box.liveBytes());
    EXPECT_EQ(box.deletedEntries(), 0u);
    EXPECT_FALSE(std::filesystem::exists(store.filesFor("sample").compaction));
    EXPECT_EQ(*reopen().get(std::uint32_t{0}), Value(large + "3"));
}
#endif

// Windows keeps a folder while a file in it is open, so it cannot go away under us there.
#if !defined(_WIN32)
TEST_F(BoxTest, AFolderRemovedWhileOpenIsMadeAnewWithTheWholeContent) {
    const std::filesystem::path inner = folder.path() / "documents";
    BoxStore nested;
    nested.init(inner);
    Box& box = nested.openBox("sample");
    box.put(std::uint32_t{0}, Value("zero"));
    box.put(std::uint32_t{1}, Value("one"));
    std::filesystem::remove_all(inner);

    // The files are unlinked but still open, so an append could succeed and go into a file that no
    // longer has a name. The box has to notice this, write out keys 0 and 1 from memory together
    // with the new one, and make the lock file again.
    box.put(std::uint32_t{2}, Value("two"));
    EXPECT_TRUE(std::filesystem::exists(nested.filesFor("sample").lock));
    nested.closeBox("sample");
    Box& again = nested.openBox("sample");
    EXPECT_EQ(again.length(), 3u);
    EXPECT_EQ(*again.get(std::uint32_t{0}), Value("zero"));
    EXPECT_EQ(*again.get(std::uint32_t{2}), Value("two"));

    // Clearing finds a missing folder the same way.
    std::filesystem::remove_all(inner);
    again.clear();
    EXPECT_TRUE(std::filesystem::exists(nested.filesFor("sample").data));
}
#endif

TEST_F(BoxTest, CompactionFileIsRestoredOnlyWhenTheDataFileIsMissing) {
    Box& box = store.openBox("sample");
    box.put(std::uint32_t{0}, Value("from data"));
    store.closeBox("sample");
    const auto files = store.filesFor("sample");

    // An interrupted compaction next to a whole data file: the data file wins, the leftover goes.
    test::writeFile(files.compaction, {1, 2, 3});
    EXPECT_EQ(*store.openBox("sample").get(std::uint32_t{0}), Value("from data"));
    EXPECT_FALSE(std::filesystem::exists(files.compaction));
    EXPECT_TRUE(messages.empty());

    // Only the compaction file: it becomes the data file.
    store.closeBox("sample");
    // The compaction file is now the one copy of the content, so it has to be taken over, whereas
    // next to a data file it is deleted unused.
    std::filesystem::rename(files.data, files.compaction);
    EXPECT_EQ(*store.openBox("sample").get(std::uint32_t{0}), Value("from data"));
    EXPECT_EQ(messages, std::vector<std::string>{"Restoring compacted file."});
    EXPECT_TRUE(std::filesystem::exists(files.data));
    EXPECT_FALSE(std::filesystem::exists(files.compaction));
}

TEST_F(BoxTest, LockKeepsASecondOpeningOutUntilClosed) {
    store.openBox("sample");
    const auto files = store.filesFor("sample");
    EXPECT_TRUE(std::filesystem::exists(files.lock));

    BoxStore other;
    other.init(folder.path());
    EXPECT_THROW(other.openBox("sample"), BoxLockedError);

    store.closeBox("sample");
    EXPECT_FALSE(std::filesystem::exists(files.lock));
    EXPECT_NO_THROW(other.openBox("sample"));
}

TEST_F(BoxTest, DecodingFailureFailsTheOpeningAndLeavesTheFile) {
    Box& box = store.openBox("sample");
    box.put(std::uint32_t{0}, Value::record(test::Folder{1, "a"}));
    store.closeBox("sample");
    const Bytes written = dataBytes();

    BoxStore unaware;  // knows no adapter for type id 3
    unaware.init(folder.path());
    try {
        unaware.openBox("sample");
        FAIL() << "opened without the adapter";
    } catch (const BoxDecodingError& failure) {
        EXPECT_STREQ(failure.what(),
                     "Cannot read, unknown typeId: 35. Did you forget to register an adapter?");
    }
    // Unlike a wrong checksum, a value that cannot be decoded must not lead to a cut: the frame is
    // whole, and a store with the right adapter can still read it. The lock is released too, so
    // that the next opening is not refused.
    EXPECT_EQ(dataBytes(), written);
    EXPECT_FALSE(std::filesystem::exists(store.filesFor("sample").lock));

    // A frame with a right checksum but key type 2.
    Bytes frame = {13, 0, 0, 0, 2, 0, 0, 0, 0};
    // The length 13 counts the 9 bytes above and the 4 of the checksum. The checksum covers those
    // 9 and follows low byte first. With it right, the frame passes that check and the key type is
    // what fails.
    const auto crc = crc32(0, frame.data(), static_cast<uInt>(frame.size()));
    for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    test::writeFile(store.filesFor("sample").data, frame);
    try {
        store.openBox("sample");
        FAIL() << "opened a frame with an unknown key type";
    } catch (const BoxDecodingError& failure) {
        EXPECT_STREQ(failure.what(), "Unsupported key type. Frame might be corrupted.");
    }
}

TEST_F(BoxTest, SetAsideMovesTheUnreadableFileWithoutDeletingIt) {
    test::writeFile(store.filesFor("sample").data, {1, 2, 3, 4, 5, 6, 7, 8});
    const auto first = store.setAsideUnreadable("sample");
    test::writeFile(store.filesFor("sample").data, {9});
    const auto second = store.setAsideUnreadable("sample");
    // A name already taken gets a number, so the second file does not replace the first; the
    // checks below read both back.
    EXPECT_EQ(first.filename(), "sample.tbox.unreadable");
    EXPECT_EQ(second.filename(), "sample.tbox.unreadable.1");
    EXPECT_EQ(test::readFile(first), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(test::readFile(second), Bytes{9});
    EXPECT_TRUE(store.openBox("sample").isEmpty());
}

TEST_F(BoxTest, RefusedValuesChangeNothing) {
    struct Unregistered {};
    Box& box = store.openBox("sample");
    box.put(std::uint32_t{0}, Value("kept"));
    const Bytes before = dataBytes();
    // The first change is valid and the second has no adapter. A batch is taken whole or not at
    // all, so key 0 keeps its old value.
    EXPECT_THROW(box.putAll({{std::uint32_t{0}, Value("new")},
                             {std::uint32_t{1}, Value::record(Unregistered{})}}),
                 BoxError);
    EXPECT_THROW(box.put(std::string(256, 'k'), Value(1)), BoxError);
    // Large enough to be encoded straight into the file: it is checked before a byte goes there.
    EXPECT_THROW(box.put(std::uint32_t{0}, Value(Value::TextList{std::string(2 << 20, 'x'), "\xff"})),
                 BoxError);
    // The "\xff" above is not valid UTF-8 and comes after 2 MiB of good text, so an encoder that
    // checked as it went would already have written to the file.
    EXPECT_EQ(*box.get(std::uint32_t{0}), Value("kept"));
    EXPECT_EQ(box.length(), 1u);
    EXPECT_EQ(dataBytes(), before);
}

// A file size limit stands in for a full disk; Windows has none to set.
#if !defined(_WIN32)
TEST_F(BoxTest, WriteTheDiskRefusesLeavesFileAndMemoryAsTheyWere) {
    // Small frames are written from memory in one piece; a large value goes into the file as
    // it is encoded, so the disk refuses it after some of its pieces.
    struct Write {
        std::string box;
        std::vector<std::pair<BoxKey, Value>> changes;
        std::size_t room;  // what the disk takes
    };
    // The first batch needs over 5000 bytes and gets 100; the second needs over 3 MiB and gets 600
    // << 10, which is 614400 bytes, enough for some pieces to land before the disk refuses.
    const std::vector<Write> writes = {
        {"frames",
         {{std::uint32_t{0}, Value(std::string(5000, 'x'))}, {std::uint32_t{7}, Value("new")}},
         100},
        {"large", {{std::uint32_t{7}, Value(Value::TextList{std::string(3 << 20, 'x'), "new"})}},
         600 << 10},
    };
    for (const auto& [name, changes, room] : writes) {
        Box& box = store.openBox(name);
        box.put(std::uint32_t{0}, Value("kept"));
        box.put(std::uint32_t{1}, Value("also kept"));
        const Bytes before = dataBytes(name);

        // A file size limit makes the append fail part-way, as a full disk would.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = before.size() + room;
        setrlimit(RLIMIT_FSIZE, &limited);
        EXPECT_THROW(box.putAll(changes), BoxError) << name;
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previousHandler);

        EXPECT_EQ(*box.get(std::uint32_t{0}), Value("kept")) << name;
        EXPECT_FALSE(box.containsKey(std::uint32_t{7})) << name;
        EXPECT_EQ(dataBytes(name), before) << name;
        // The key is 2 and not 8: key 7 was refused along with its batch and must not count as the
        // highest key seen.
        EXPECT_EQ(box.add(Value("next")), 2u) << name;
        // The same changes go through once there is room. Keys 0, 1, 2 and 7 make four entries,
        // and the absence of messages shows that no half-written frame was left for the next
        // opening to repair.
        box.putAll(changes);
        Box& again = reopen(name);
        EXPECT_EQ(again.length(), 4u) << name;
        EXPECT_EQ(*again.get(std::uint32_t{7}), changes.back().second) << name;
        EXPECT_TRUE(messages.empty()) << name;
    }
}
#endif

TEST_F(BoxTest, ListenersHearChangesThatReachedTheDisk) {
    Box& box = store.openBox("sample");
    std::vector<std::string> heard;
    box.listen([&](const BoxKey& key, const Value* value) {
        heard.push_back(describeKey(key) + (value ? "=" + value->asText() : " gone"));
    });
    box.put(std::string("k"), Value("v"));
    box.deleteKey(std::string("k"));
    box.put(std::uint32_t{4}, Value("w"));
    // Clearing reports the keys still there, here 4; "k" was deleted before and is not named
    // again.
    box.clear();
    EXPECT_EQ(heard, (std::vector<std::string>{"\"k\"=v", "\"k\" gone", "4=w", "4 gone"}));
}

TEST_F(BoxTest, NamesCannotLeadOutOfTheFolder) {
    for (const std::string name : {"../escape", "a/b", "", ".hidden", "c:x"}) {
        EXPECT_THROW(store.openBox(name), BoxError) << name;
    }
    // The refusal must come before a file is made, so the place that "../escape" would lead to is
    // checked as well.
    EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "escape.tbox"));
}

TEST_F(BoxTest, DeletingFromDiskRemovesEveryFileAndClosesTheBox) {
    Box& box = store.openBox("sample");
    box.put(std::uint32_t{0}, Value(1));
    const auto files = store.filesFor("sample");
    // With this one and the lock of the open box, the three files exist before the deletion, so
    // each check below has something to prove.
    test::writeFile(files.compaction, {0});
    store.deleteBoxFromDisk("sample");
    EXPECT_FALSE(store.isBoxOpen("sample"));
    for (const auto& path : {files.data, files.compaction, files.lock}) {
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    }
    EXPECT_TRUE(store.openBox("sample").isEmpty());
}

}  // namespace
}  // namespace talvora::box
