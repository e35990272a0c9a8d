// The two library stores and the settings storage: lists under operator ids, failures that pass
// on or are only logged, unreadable boxes that are set aside instead of stopping the start.

#include <gtest/gtest.h>

#include "core/failure.h"
#include "store/adapters/parent_data_adapter.h"
#include "store/auth_store/authorization_store.h"
#include "store/box/box_error.h"
#include "store/quick_resp_store/quick_response_store.h"
#include "store/quick_responses_tree_store/quick_responses_tree_store.h"
#include "store/settings/settings_storage.h"
#include "platform/secrets/memory_credential_store.h"
#include "platform/secrets/platform_data_protection.h"
#include "store/store_test_support.h"
#include "test_support.h"

namespace talvora {
namespace {

// Name and text are derived from the id, so equal arguments give equal items and different ids
// give unequal ones. A parent id also fills in the parent reference, and without one both stay
// empty.
QuickResponseDetailedData item(std::int64_t id, std::optional<std::int64_t> parentId = std::nullopt) {
    return QuickResponseDetailedData({.id = id,
                                      .name = "Item " + std::to_string(id),
                                      .parentId = parentId,
                                      .parent = parentId ? std::optional(Parent(*parentId, "Folder")) : std::nullopt,
                                      .text = "Text of " + std::to_string(id),
                                      .path = "List > Folder",
                                      .parentCategoryId = 1});
}

// Two BoxStore objects work on one folder in turn, which stands in for a program that stops and
// starts again. The stores under test keep using the BoxStore they are given, so the tests end
// their scopes before that one is closed or replaced.
class LibraryStoreTest : public ::testing::Test {
protected:
    LibraryStoreTest() {
        boxes.init(folder.path());
        // Drops the messages of this store. The test of undecodable boxes makes its own BoxStore
        // without this sink, because it checks what is reported.
        boxes.setMessageSink([](const std::string&) {});
    }

    // The boxes must be closed first, since opening a box that another BoxStore holds fails. On a
    // second call the assignment destroys the previous restarted store before the new one is given
    // the folder.
    void restart() {
        boxes.closeAll();
        restarted = std::make_unique<box::BoxStore>();
        restarted->init(folder.path());
    }

    // Declared first so that it is destroyed last: both box stores are gone before the directory
    // and its files are removed.
    box::test::TempFolder folder;
    box::BoxStore boxes;
    std::unique_ptr<box::BoxStore> restarted;
};

TEST_F(LibraryStoreTest, ListsComeBackUnderTheirOperatorAfterARestart) {
    const IQuickResponsesTreeStore::Lists lists = {QuickResponseCategoryData(
        {.id = 1, .name = "List", .children = QuickResponseCategoryData::List{item(10), item(11, 10)}})};
    const IQuickResponseStore::Items items = {item(11, 10)};
    {
        QuickResponsesTreeStore tree(boxes);
        QuickResponseStore responses(boxes);
        test::await(tree.init());
        test::await(responses.init());  // shares type ids 2 and 3 with the tree store
        test::await(tree.write(42, lists));
        test::await(responses.write(42, items));
        // An empty list is a stored value of its own. Below, operator 0 reads back an empty list,
        // while operator 7, never written, reads back nothing.
        test::await(responses.write(0, IQuickResponseStore::Items{}));
    }

    restart();
    QuickResponsesTreeStore treeAgain(*restarted);
    QuickResponseStore responsesAgain(*restarted);
    test::await(treeAgain.init());
    test::await(responsesAgain.init());
    EXPECT_EQ(test::await(treeAgain.read(42)), lists);
    EXPECT_EQ(test::await(responsesAgain.read(42)), items);
    EXPECT_EQ(test::await(responsesAgain.read(0)), IQuickResponseStore::Items{});
    EXPECT_EQ(test::await(responsesAgain.read(7)), std::nullopt);

    // The tags of the format: a general list of records 36 (tree) and 34 (responses).
    const auto treeBytes = box::test::readFile(restarted->filesFor(QuickResponsesTreeStore::kBoxName).data);
    // The first nine bytes come before the value. Byte 9 is the list tag and bytes 10 to 13 hold
    // the count, so the first record's tag is at 14, where 36 is 32 plus type id 4.
    EXPECT_EQ(treeBytes[9], 10);
    EXPECT_EQ(treeBytes[14], 36);
}

// The stored lists are read off the loop after init; what the loop changes meanwhile must not be
// overwritten by them, and a store closed or gone meanwhile must leave the box free.
TEST_F(LibraryStoreTest, ChangesWhileTheStoredListsAreReadWinOverThem) {
    {
        QuickResponseStore responses(boxes);
        test::await(responses.init());
        // Two operators are stored so that after the restart one can be overwritten and the other
        // cleared.
        test::await(responses.write(42, {item(1)}));
        test::await(responses.write(7, {item(2)}));
    }
    restart();
    {
        QuickResponseStore responses(*restarted);
        test::await(responses.init());
        // No read comes between init and these changes, so the stored item(1) and item(2) may
        // still be on their way. If they were applied last, operator 42 would show item(1) again
        // and the cleared operator 7 would return.
        test::await(responses.write(42, {item(3)}));
        test::await(responses.clear(7));
        EXPECT_EQ(test::await(responses.read(42)), IQuickResponseStore::Items{item(3)});
        EXPECT_EQ(test::await(responses.read(7)), std::nullopt);
    }
    {
        // Read first, as a start does: the read waits for the pool without holding up the loop.
        QuickResponseStore responses(*restarted);
        QuickResponsesTreeStore tree(*restarted);
        test::await(responses.init());
        test::await(tree.init());
        EXPECT_EQ(test::await(responses.read(42)), IQuickResponseStore::Items{item(3)});
        EXPECT_EQ(test::await(tree.read(42)), std::nullopt);
    }
    // The first round closes the store explicitly and the second only destroys it. Both do so
    // straight after init, while the stored lists may still be being read.
    for (int round = 0; round < 2; ++round) {
        QuickResponseStore gone(*restarted);
        test::await(gone.init());
        if (round == 0) gone.close();
    }
    // This init succeeds only if both rounds gave the box back, and the reads show that ending
    // early neither lost item(3) nor revived operator 7.
    QuickResponseStore again(*restarted);
    test::await(again.init());
    EXPECT_EQ(test::await(again.read(42)), IQuickResponseStore::Items{item(3)});
    EXPECT_EQ(test::await(again.read(7)), std::nullopt);
}

// A caller holding records equal to the stored ones hands them over so that the store keeps no
// copy of its own: nothing is written, and records that differ are not taken.
TEST_F(LibraryStoreTest, EqualRecordsAreSharedInsteadOfHeldTwice) {
    const IQuickResponseStore::Items items = {item(1), item(2, 1)};
    {
        QuickResponseStore responses(boxes);
        test::await(responses.init());
        test::await(responses.write(42, items));
    }
    restart();
    const auto file = restarted->filesFor(QuickResponseStore::kBoxName).data;
    // Kept to compare with the file after the store is gone, which shows that sharing wrote
    // nothing.
    const auto bytes = box::test::readFile(file);
    {
        QuickResponseStore responses(*restarted);
        test::await(responses.init());
        // It has as many records as the stored list and the same first one, so only a comparison
        // of all records tells them apart.
        auto differing = std::make_shared<const IQuickResponseStore::Items>(
            IQuickResponseStore::Items{item(1), item(3, 1)});
        responses.shareEqual(42, differing);
        responses.shareEqual(7, std::make_shared<const IQuickResponseStore::Items>(items));
        // A count of one means that this test is the only owner, so the store did not keep the
        // pointer.
        EXPECT_EQ(differing.use_count(), 1);

        // A separate copy, equal by value but not the same object. A count above one afterwards
        // shows that the store now holds this very list.
        auto equal = std::make_shared<const IQuickResponseStore::Items>(items);
        responses.shareEqual(42, equal);
        EXPECT_GT(equal.use_count(), 1);
        EXPECT_EQ(test::await(responses.read(42)), items);
    }
    EXPECT_EQ(box::test::readFile(file), bytes);
    // Reads the list from the file once more, without the shared pointer to help.
    restart();
    QuickResponseStore again(*restarted);
    test::await(again.init());
    EXPECT_EQ(test::await(again.read(42)), items);
}

TEST_F(LibraryStoreTest, ClearDeletesTheKeyAndOnlyLogsItsFailure) {
    QuickResponseStore responses(boxes);
    QuickResponsesTreeStore tree(boxes);
    {
        test::LogCapture log;
        // Neither store has been initialised, so both clears fail. They must still complete
        // without throwing and leave one line each, in the order of the calls.
        test::await(responses.clear(1));
        test::await(tree.clear(1));
        EXPECT_EQ(log.lines(), (std::vector<std::string>{
                                   "[assistant log] QuickResponseBox: assistant_quick_response_box clear filed. Box is not initd.",
                                   "[assistant log] QuickResponsesTreeBox: assistant_quick_responses_tree_box clear filed. Box is not initd."}));
    }
    test::await(responses.init());
    test::await(responses.write(1, {item(1)}));
    // Starts after init and write, so the check covers just the two clears. Clearing operator 99,
    // which was never stored, does not count as a failure.
    test::LogCapture log;
    test::await(responses.clear(1));
    test::await(responses.clear(99));
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(test::await(responses.read(1)), std::nullopt);
}

TEST_F(LibraryStoreTest, OpenWriteAndReadFailuresPassOn) {
    QuickResponseStore responses(boxes);
    // Without init, writing and reading throw to the caller, unlike clear, which only logs.
    EXPECT_THROW(test::await(responses.write(1, {item(1)})), Failure);
    EXPECT_THROW(test::await(responses.read(1)), Failure);

    box::BoxStore holder;
    holder.init(folder.path());
    // A second BoxStore on the same folder holds the box, so init on the fixture's own store
    // cannot open it and must report that.
    holder.openBox(QuickResponseStore::kBoxName);
    EXPECT_THROW(test::await(responses.init()), Failure);
}

TEST_F(LibraryStoreTest, UndecodableBoxesAreSetAsideAndStartEmpty) {
    struct Case {
        std::string box;
        box::BoxKey key;
        // Opens one kind of store on the damaged box and gives true if it starts empty. A lambda's
        // captures live in the lambda and not in the coroutine, so the case must outlive the task.
        // It does, because the loop awaits each task before moving on.
        std::function<QCoro::Task<bool>(box::BoxStore&)> open;
    };
    auto protection = makePlatformDataProtection(std::make_shared<MemoryCredentialStore>());
    const std::vector<Case> cases = {
        {QuickResponseStore::kBoxName, std::uint32_t{42},
         [](box::BoxStore& boxes) -> QCoro::Task<bool> {
             QuickResponseStore store(boxes);
             co_await store.init();
             co_return !(co_await store.read(42)).has_value();
         }},
        {QuickResponsesTreeStore::kBoxName, std::uint32_t{42},
         [](box::BoxStore& boxes) -> QCoro::Task<bool> {
             QuickResponsesTreeStore store(boxes);
             co_await store.init();
             co_return !(co_await store.read(42)).has_value();
         }},
        {AuthorizationStore::kBoxName, std::uint32_t{0},
         [protection](box::BoxStore& boxes) -> QCoro::Task<bool> {
             AuthorizationStore store(AuthorizationStore::kBoxName, protection, boxes);
             co_await store.init();
             co_return !(co_await store.read()).has_value();
         }},
        {SettingsStorage::kBoxName, std::string(SettingsStorage::kBoxName),
         [](box::BoxStore& boxes) -> QCoro::Task<bool> {
             SettingsStorage storage(boxes);
             co_await storage.init();
             // Settings have no absent state to test for, so an empty box shows itself by giving
             // the defaults.
             co_return (co_await storage.get()) == Settings();
         }},
    };
    for (const auto& [name, key, open] : cases) {
        // Hides the fixture's member of the same name. Each case gets a new BoxStore on the same
        // folder, and the differing box names keep their files apart.
        box::BoxStore boxes;
        boxes.init(folder.path());
        const auto files = boxes.filesFor(name);
        const auto unreadable = test::undecodableFrame(key);
        // The file has to be in place before the store opens the box, since opening is what finds
        // it undecodable.
        box::test::writeFile(files.data, unreadable);

        test::LogCapture log;
        EXPECT_TRUE(test::await(open(boxes))) << name;
        // The index below needs this line to exist, so a different count stops the test here.
        ASSERT_EQ(log.lines().size(), 1u) << name;
        EXPECT_NE(log.lines()[0].find("Box " + name + " cannot be decoded"), std::string::npos) << log.lines()[0];
        auto movedAside = files.data;
        // Appends to the file name itself, whereas the path operator /= would add a directory
        // level.
        movedAside += ".unreadable";
        // The old content must be kept byte for byte, not just dropped in favour of an empty box.
        EXPECT_EQ(box::test::readFile(movedAside), unreadable) << name;
        EXPECT_TRUE(std::filesystem::exists(files.data)) << name;  // opened anew, empty
    }
}

TEST_F(LibraryStoreTest, SettingsAreOneMapUnderTheirOwnKey) {
    SettingsStorage storage(boxes);
    test::await(storage.init());
    EXPECT_EQ(test::await(storage.get()), Settings());
    EXPECT_TRUE(boxes.box(SettingsStorage::kBoxName)->isEmpty());  // nothing written by reading

    test::await(storage.update(Settings(LanguageLocale("pt"), ThemeMode::light)));
    // The key is spelled out instead of taken from the constant, so changing the constant would
    // fail here rather than silently lose settings already stored.
    const box::Value* stored = boxes.box(SettingsStorage::kBoxName)->get(std::string("assistant_settings"));
    ASSERT_NE(stored, nullptr);
    // The theme is stored by its name and not as a number, so reordering the enum would not change
    // what stored settings mean.
    EXPECT_EQ(*stored, box::Value(box::Value::Map{{box::Value("locale"), box::Value("pt")},
                                                  {box::Value("themeMode"), box::Value("light")}}));

    restart();
    SettingsStorage again(*restarted);
    test::await(again.init());
    EXPECT_EQ(test::await(again.get()), Settings(LanguageLocale("pt"), ThemeMode::light));
}

TEST_F(LibraryStoreTest, SettingsMapsAreReadWithDefaultsOrRefused) {
    // The box is opened directly and filled by hand, so the storage can be given maps that its own
    // update would not write.
    boxes.openBox(SettingsStorage::kBoxName);
    SettingsStorage storage(boxes);
    box::Box& box = *boxes.box(SettingsStorage::kBoxName);
    const std::string key = SettingsStorage::kBoxName;

    box.put(key, box::Value(box::Value::Map{{box::Value("locale"), box::Value("ru")}}));
    // A missing entry takes its default: light for the theme here, and "en" for the locale in the
    // next case.
    EXPECT_EQ(test::await(storage.get()), Settings(LanguageLocale("ru"), ThemeMode::light));
    box.put(key, box::Value(box::Value::Map{{box::Value("themeMode"), box::Value("dark")}}));
    EXPECT_EQ(test::await(storage.get()), Settings(LanguageLocale("en"), ThemeMode::dark));

    // Defaults are only for missing entries. One that is present with an unknown name or a wrong
    // type is refused, and so is a value that is not a map. The type of the exception is left
    // open.
    box.put(key, box::Value(box::Value::Map{{box::Value("themeMode"), box::Value("purple")}}));
    EXPECT_ANY_THROW(test::await(storage.get()));
    box.put(key, box::Value(box::Value::Map{{box::Value("locale"), box::Value(std::int64_t{5})}}));
    EXPECT_ANY_THROW(test::await(storage.get()));
    box.put(key, box::Value("not a map"));
    EXPECT_ANY_THROW(test::await(storage.get()));
}

}  // namespace
}  // namespace talvora
