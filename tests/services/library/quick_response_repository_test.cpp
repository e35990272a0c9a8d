#include "services/library/quick_response_repository.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <tuple>
#include <vector>

#include "core/failure.h"
#include "devserver_process.h"
#include "library_fakes.h"
#include "test_support.h"

namespace talvora::test {
namespace {

using Report = std::tuple<int, int, int, int>;
using nlohmann::json;

// The order is lists total, lists done, items total, items done, so {2, 1, 3, 3} reads as one of
// two lists finished and three of three items fetched. The expected reports below depend on this
// order.
Report tupleOf(const DownloadProgress& p) {
    return {p.categoriesTotal(), p.categoriesDone(), p.quickResponsesTotal(),
            p.quickResponsesDone()};
}

// The stand-in service with an empty library for the demo operator, which each test fills
// through the admin endpoint, and a repository signed in as that operator.
class DownloadTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test goes on with a null
    // repository or without a session.
    void SetUp() override {
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        ASSERT_TRUE(emptyDemoLibrary(server));
        const auto signIn = server.signIn(server.demoEmail(), server.demoPassword());
        ASSERT_TRUE(signIn.ok());
        auth = std::make_shared<TokenOnlyAuthorization>(
            AuthResponseData::fromJson(signIn.body["data"]));
        // The registry and the repository get the same authorization object, so both see one
        // session.
        registry.registerSingleton<IAuthorizationRepository>([this] { return auth; });
        repository = makeRepository();
    }

    // Builds a repository with empty memory over the same stores and session. Assigning the result
    // to the member plays a restart of the program: what was published is gone, what was stored
    // remains.
    std::unique_ptr<QuickResponseRepository> makeRepository() {
        auto made = std::make_unique<QuickResponseRepository>(
            treeStore, responseStore, auth, server.buildSettings(), registry,
            [this](const std::string& text) { errorLog.push_back(text); });
        // Retries start from a wait of one millisecond, so tests in which requests fail repeatedly
        // stay fast. The options not named here keep their defaults, the number of retries among
        // them.
        made->setOptions({.retry = {.firstDelay = std::chrono::milliseconds(1)}});
        return made;
    }

    std::string detailsPath(std::int64_t list, std::int64_t item) const {
        return "v1/quickResponseLists/" + std::to_string(list) + "/quickResponses/" +
               std::to_string(item);
    }

    // The texts of the search sequence, by item id.
    std::map<std::int64_t, std::string> searchedTexts() const {
        // Stays empty while nothing is published, and an item without text gets an empty string.
        // Comparing the whole map therefore also shows that no unexpected item is searchable.
        std::map<std::int64_t, std::string> texts;
        if (const auto responses = repository->quickResponses().value())
            for (const auto& item : *responses) texts[item.id()] = item.text().value_or("");
        return texts;
    }

    // Uses EXPECT because a fatal gtest check returns without a value, which a function that
    // returns an id can't do. The same holds for makeItem.
    std::int64_t makeList(const std::string& name) {
        const auto reply = server.createList(kUser, {{"name", name}});
        EXPECT_TRUE(reply.ok()) << reply.raw.toStdString();
        return reply.body["data"]["id"].get<std::int64_t>();
    }

    // The text follows from the name, so "Greeting" gets "Text of Greeting", which later checks
    // compare with. parentId is sent only when given, which leaves the item at the top of its
    // list.
    std::int64_t makeItem(std::int64_t listId, const std::string& name,
                          std::optional<std::int64_t> parentId = std::nullopt) {
        json fields{{"name", name}, {"text", "Text of " + name}};
        if (parentId) fields["parentId"] = *parentId;
        const auto reply = server.createItem(kUser, listId, fields);
        EXPECT_TRUE(reply.ok()) << reply.raw.toStdString();
        return reply.body["data"]["id"].get<std::int64_t>();
    }

    // Runs init to its end and returns every progress report.
    std::vector<Report> download() {
        // A failure of init passes through to the caller and the collected reports are lost with
        // it. Tests that expect a failure and still want the reports call init themselves.
        std::vector<Report> reports;
        await(repository->init([&](const DownloadProgress& p) { reports.push_back(tupleOf(p)); }),
              30000);
        return reports;
    }

    static constexpr std::int64_t kUser = DevServerProcess::demoUserId;
    // Server, registry, stores and session are declared before the repository built on them, so
    // they are destroyed after it.
    DevServerProcess server{oneListLibrary()};
    ServiceLocator registry{"nix"};
    std::shared_ptr<MemoryTreeStore> treeStore = std::make_shared<MemoryTreeStore>();
    std::shared_ptr<MemoryResponseStore> responseStore = std::make_shared<MemoryResponseStore>();
    std::shared_ptr<TokenOnlyAuthorization> auth;
    std::unique_ptr<QuickResponseRepository> repository;
    std::vector<std::string> errorLog;
};

TEST_F(DownloadTest, TwoListsReportTheTwelveProgressStepsAndPublishTheLibrary) {
    const auto sales = makeList("Sales");
    const auto folder = makeItem(sales, "Refunds");
    const auto inFolder = makeItem(sales, "Card refund", folder);
    const auto top = makeItem(sales, "Greeting");
    const auto support = makeList("Support");
    makeItem(support, "Hours");
    makeItem(support, "Contacts");

    const auto reports = download();

    // Item numbers count within the current list, and a folder is an item too, so Sales has three.
    // After {2, 1, 3, 3} the second list first changes the total to 2 while the old done count
    // still stands, giving {2, 1, 2, 3}; the next report sets done back to 0. Comparing whole
    // vectors pins the order and the repeated {2, 0, 3, 0} as well.
    const std::vector<Report> expected{{2, 0, 0, 0}, {2, 0, 3, 0}, {2, 0, 3, 0}, {2, 0, 3, 1},
                                       {2, 0, 3, 2}, {2, 0, 3, 3}, {2, 1, 3, 3}, {2, 1, 2, 3},
                                       {2, 1, 2, 0}, {2, 1, 2, 1}, {2, 1, 2, 2}, {2, 2, 2, 2}};
    EXPECT_EQ(reports, expected);
    EXPECT_TRUE(repository->isInitialized());
    EXPECT_TRUE(repository->needsRebuild());

    // Details carry the folder as parent; an answer without parent gives no parentId.
    const auto& lists = *repository->quickResponseLists().value();
    ASSERT_EQ(lists.size(), 2u);
    ASSERT_TRUE(lists[0].children());
    // An item inside a folder keeps both links: its list in parentCategoryId and its folder in
    // parentId.
    for (const auto& item : *lists[0].children()) {
        EXPECT_EQ(item.parentCategoryId(), sales);
        if (item.id() == inFolder) {
            EXPECT_EQ(item.parentId(), folder);
        }
        if (item.id() == top || item.id() == folder) {
            EXPECT_FALSE(item.parentId());
        }
    }

    // The folder is nobody's response; the rest carry their paths.
    const auto responses = repository->quickResponses().value();
    ASSERT_TRUE(responses);
    std::vector<std::pair<std::string, std::string>> namesAndPaths;
    for (const auto& item : *responses)
        namesAndPaths.emplace_back(item.name(), item.path().value_or("-"));
    // Responses come list by list, so the first two belong to Sales and the last two to Support.
    // Sorting the halves apart leaves the order inside a list open but still checks the order of
    // the lists.
    std::sort(namesAndPaths.begin(), namesAndPaths.begin() + 2);
    std::sort(namesAndPaths.begin() + 2, namesAndPaths.end());
    const std::vector<std::pair<std::string, std::string>> expectedResponses{
        {"Card refund", "Sales > Refunds"},
        {"Greeting", "Sales"},
        {"Contacts", "Support"},
        {"Hours", "Support"}};
    EXPECT_EQ(namesAndPaths, expectedResponses);

    const auto& tree = repository->quickResponsesTree().value().categories();
    ASSERT_EQ(tree.size(), 2u);
    ASSERT_EQ(tree[0].children()->size(), 2u);  // Refunds and Greeting at the top

    // Both stores hold the operator's copy (the tree write is not waited for).
    ASSERT_TRUE(spinUntil([&] { return treeStore->entries.contains(kUser); }));
    EXPECT_EQ(treeStore->entries[kUser], lists);
    EXPECT_EQ(responseStore->entries[kUser], *responses);
}

TEST_F(DownloadTest, NoListsReportOnceAndPublishAnEmptyLibrary) {
    const auto reports = download();

    EXPECT_EQ(reports, (std::vector<Report>{{0, 0, 0, 0}}));
    EXPECT_TRUE(repository->isInitialized());
    // An empty library is a sequence that is present and has no entries, unlike the state before a
    // download, where value() holds nothing.
    ASSERT_TRUE(repository->quickResponses().value());
    EXPECT_TRUE(repository->quickResponses().value()->empty());
    ASSERT_TRUE(spinUntil([&] { return treeStore->entries.contains(kUser); }));
    EXPECT_TRUE(responseStore->entries.contains(kUser));
}

TEST_F(DownloadTest, AFailedItemsRequestFailsTheDownloadAndPublishesNothing) {
    const auto sales = makeList("Sales");
    makeItem(sales, "Greeting");
    // The fault has no count, so the repeated tries fail as well and the failure reaches the
    // caller. The path is that of the items request; the lists request before it succeeds and
    // gives the one report {1, 0, 0, 0}.
    server.setFault({{"path", "v1/quickResponseLists/" + std::to_string(sales) + "/quickResponses"},
                     {"status", 500}});

    std::vector<Report> reports;
    EXPECT_THROW(
        await(repository->init([&](const DownloadProgress& p) { reports.push_back(tupleOf(p)); })),
        HttpFailure);

    EXPECT_EQ(reports, (std::vector<Report>{{1, 0, 0, 0}}));
    EXPECT_FALSE(repository->isInitialized());
    // Before anything is published the lists value points to an empty library, while the responses
    // value is null. The two checks differ for that reason.
    EXPECT_TRUE(repository->quickResponseLists().value()->empty());
    EXPECT_FALSE(repository->quickResponses().value());
    // Gives a store write that was merely queued the chance to run, so that the zero below means
    // none was started.
    drainEvents();
    EXPECT_EQ(treeStore->writes + responseStore->writes, 0);
}

// 250 details are waited for as 100, 100 and 50, every portion to its end: a failure in the
// second portion costs that one item only. With nothing shown before, the partial library is
// shown and said to be partial, never stored as the whole one.
TEST_F(DownloadTest, AFailedDetailsRequestLeavesAPartialLibraryShownButNotStored) {
    const auto list = makeList("Bulk");
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 250; ++i) ids.push_back(makeItem(list, "Item " + std::to_string(i)));
    const auto second = makeList("After");
    makeItem(second, "Last");

    // Index 150 lies in the second portion, which covers 100 to 199.
    server.setFault({{"path", detailsPath(list, ids[150])}, {"status", 500}});
    // The third portion, 200 to 249, answers late. A download that went on without waiting for its
    // end would show fewer than 249 items.
    for (int i = 200; i < 250; ++i)
        server.setFault({{"path", detailsPath(list, ids[i])}, {"delayMs", 300}});

    const auto reports = download();

    const auto& lists = *repository->quickResponseLists().value();
    ASSERT_EQ(lists.size(), 2u);
    ASSERT_TRUE(lists[0].children());
    // Exactly one of 250 is gone; dropping the whole second portion would leave 150.
    EXPECT_EQ(lists[0].children()->size(), 249u);
    ASSERT_TRUE(lists[1].children());
    EXPECT_EQ(lists[1].children()->size(), 1u);  // the next list still came
    // Item counts are those of the last list, which has a single item, and the list with the gap
    // still counts as done.
    EXPECT_EQ(reports.back(), (Report{2, 2, 1, 1}));
    EXPECT_TRUE(repository->isInitialized());
    EXPECT_EQ(repository->missingItems(), 1);

    drainEvents();
    // The fault outlasts the retries, yet the item is logged once and not once for each try.
    ASSERT_EQ(errorLog.size(), 1u);
    EXPECT_NE(errorLog[0].find("500"), std::string::npos) << errorLog[0];
    EXPECT_EQ(treeStore->writes + responseStore->writes, 0);
}

// A request that fails and then answers is tried again, whichever stage it belongs to.
TEST_F(DownloadTest, PassingFaultsAreTriedAgainAndTheDownloadCompletes) {
    const auto sales = makeList("Sales");
    const auto greeting = makeItem(sales, "Greeting");
    const auto itemsPath = "v1/quickResponseLists/" + std::to_string(sales) + "/quickResponses";
    // The counts stay within the three retries that the policy allows by default. With 500 three
    // times, the first request and two retries fail and the third retry gets the answer.
    const std::vector<std::pair<std::string, json>> cases{
        {"lists, 500 three times",
         {{"path", "v1/quickResponseLists"}, {"status", 500}, {"count", 3}}},
        {"items, 429", {{"path", itemsPath}, {"status", 429}, {"count", 1}}},
        {"items, malformed body", {{"path", itemsPath}, {"malformed", true}, {"count", 2}}},
        {"details, 503", {{"path", detailsPath(sales, greeting)}, {"status", 503}, {"count", 2}}},
    };
    for (const auto& [name, fault] : cases) {
        SCOPED_TRACE(name);
        // Drops what the former case published, so the checks below can only be met by this
        // download.
        await(repository->clear(false));
        ASSERT_TRUE(server.setFault(fault).ok());
        download();
        EXPECT_TRUE(repository->isInitialized());
        EXPECT_EQ(repository->missingItems(), 0);
        EXPECT_EQ(searchedTexts(),
                  (std::map<std::int64_t, std::string>{{greeting, "Text of Greeting"}}));
        // Keeps a fault that was not used up from reaching the next case.
        server.clearFaults();
    }
}

TEST_F(DownloadTest, AFailedReloadKeepsTheLibraryShownAndStored) {
    const auto sales = makeList("Sales");
    const auto greeting = makeItem(sales, "Greeting");
    download();
    drainEvents();
    const auto shown = repository->quickResponses().value();
    // Taken after the stores have settled, so that a later write by a failed reload shows as a
    // higher sum.
    const int writes = treeStore->writes + responseStore->writes;

    // Neither fault has a count, so both outlast the retries.
    const std::vector<std::pair<std::string, json>> faults{
        {"lists refused", {{"path", "v1/quickResponseLists"}, {"status", 500}}},
        {"a detail missing", {{"path", detailsPath(sales, greeting)}, {"status", 502}}},
    };
    for (const auto& [name, fault] : faults) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(server.setFault(fault).ok());
        // With true, clear asks for a reload and leaves the library on show; with false, it
        // empties memory.
        await(repository->clear(true));
        EXPECT_FALSE(await(repository->initFromLocalStorage()));  // a reload downloads
        // With a library already shown, one missing detail is enough to fail the reload. A first
        // download in the same position publishes what came and counts the gap in missingItems.
        EXPECT_ANY_THROW(await(repository->init({})));
        EXPECT_EQ(repository->quickResponses().value(), shown);
        EXPECT_FALSE(repository->quickResponseLists().value()->empty());
        drainEvents();
        EXPECT_EQ(treeStore->writes + responseStore->writes, writes);
        EXPECT_TRUE(treeStore->entries.contains(kUser));
        EXPECT_TRUE(responseStore->entries.contains(kUser));
        server.clearFaults();
    }

    // Once the service answers, the reload replaces it.
    server.editItem(kUser, sales, greeting, {{"text", "New text"}});
    await(repository->clear(true));
    download();
    EXPECT_EQ(searchedTexts(), (std::map<std::int64_t, std::string>{{greeting, "New text"}}));
}

TEST_F(DownloadTest, AReloadThatFailsWithNothingShownFallsBackToTheStoredCopy) {
    const auto sales = makeList("Sales");
    const auto greeting = makeItem(sales, "Greeting");
    download();
    drainEvents();
    // This order gives a reload with nothing in memory, while the stores still hold the first
    // download.
    await(repository->clear(false));  // the splash's refresh drops memory first
    await(repository->clear(true));
    server.setFault({{"path", "v1/quickResponseLists"}, {"status", 500}});

    // The caller gets the failure even though the stored copy is published, so an exception from
    // init does not mean that there is nothing to show.
    EXPECT_THROW(await(repository->init({})), HttpFailure);
    EXPECT_EQ(searchedTexts(),
              (std::map<std::int64_t, std::string>{{greeting, "Text of Greeting"}}));
}

// A restart serves what the tree showed before it, live changes included.
TEST_F(DownloadTest, ARestartAfterALiveEditSearchesTheEditedText) {
    const auto sales = makeList("Sales");
    const auto greeting = makeItem(sales, "Greeting");
    download();
    const auto edited = QuickResponseDetailedData::fromJson(
        {{"id", greeting}, {"name", "Greeting"}, {"text", "Edited live"}});
    // The server is not told of this edit and keeps the old text. What the restarted repository
    // finds must therefore come from the stores.
    repository->editQuickResponse(sales, edited);
    // Lets the store writes finish before the repository that started them is replaced.
    drainEvents();

    repository = makeRepository();
    // True means that the stores supplied the library and no download is needed.
    EXPECT_TRUE(await(repository->initFromLocalStorage()));
    EXPECT_EQ(searchedTexts()[greeting], "Edited live");
    // The stores agreed: the responses store holds the published search sequence, not its own.
    EXPECT_EQ(responseStore->shared[kUser], repository->quickResponses().value());
}

// A burst of live changes handled in one turn of the loop builds and stores the library once.
TEST_F(DownloadTest, ABurstOfLiveChangesIsBuiltAndStoredOnce) {
    const auto sales = makeList("Sales");
    const auto greeting = makeItem(sales, "Greeting");
    download();
    drainEvents();
    const int treeWrites = treeStore->writes;
    const int responseWrites = responseStore->writes;
    // The loop does not turn between these calls, so all fifty edits wait together for one
    // rebuild.
    for (int i = 1; i <= 50; ++i) {
        repository->editQuickResponse(sales, QuickResponseDetailedData::fromJson(
                                                 {{"id", greeting}, {"name", "Greeting"}, {"text", "Edit " + std::to_string(i)}}));
    }
    // Checked before the loop turns, while the rebuild is still pending.
    EXPECT_TRUE(repository->needsRebuild());
    drainEvents();
    EXPECT_EQ(searchedTexts()[greeting], "Edit 50");
    // One write for fifty edits, compared with the counts taken after the download had been
    // stored.
    EXPECT_EQ(treeStore->writes, treeWrites + 1);
    EXPECT_EQ(responseStore->writes, responseWrites + 1);
    EXPECT_EQ(responseStore->entries[kUser][0].text(), "Edit 50");
}

// A responses box left behind its tree box by an older build is rebuilt from the lists.
TEST_F(DownloadTest, AStaleResponsesBoxIsRebuiltFromTheLists) {
    const auto sales = makeList("Sales");
    const auto greeting = makeItem(sales, "Greeting");
    download();
    drainEvents();
    // Alters the tree box directly: the stored lists now say "Newer" while the responses box still
    // says "Text of Greeting". The children are copied to a vector, changed and wrapped again
    // before they go back into the box.
    auto lists = treeStore->entries[kUser];
    auto children = lists[0].children()->toVector();
    children[0] = children[0].copyWith({.text = std::optional<std::string>("Newer")});
    lists[0] = lists[0].copyWith({.children = QuickResponseDetailedData::List(children)});
    treeStore->entries[kUser] = lists;

    repository = makeRepository();
    EXPECT_TRUE(await(repository->initFromLocalStorage()));
    EXPECT_EQ(searchedTexts()[greeting], "Newer");
    // Where the stores agree, as in the restart test, shared holds the published sequence. Here
    // they differ, so there is no entry.
    EXPECT_FALSE(responseStore->shared.contains(kUser));
    // The rebuilt responses are also written back, which repairs the box for the next start.
    drainEvents();
    ASSERT_EQ(responseStore->entries[kUser].size(), 1u);
    EXPECT_EQ(responseStore->entries[kUser][0].text(), "Newer");
}

// An edit made while the push channel was down arrives with the resync that follows; the
// resync waits its turn after a short gap and runs at once after a long one.
TEST_F(DownloadTest, AResyncAfterAGapBringsWhatChangedMeanwhile) {
    const auto sales = makeList("Sales");
    const auto greeting = makeItem(sales, "Greeting");
    download();
    // A gap of 6 seconds is below longGap, so the spacing of ten minutes applies to it; a gap of 3
    // minutes is 180 seconds, above the 120, and overrides the spacing.
    repository->setOptions({.retry = {.firstDelay = std::chrono::milliseconds(1)},
                            .resyncSpacing = std::chrono::minutes(10),
                            .longGap = std::chrono::seconds(120)});

    server.editItem(kUser, sales, greeting, {{"text", "Changed while away"}});
    // No resync came before this one, so the spacing does not hold it back.
    repository->resyncAfterGap(std::chrono::seconds(6));
    ASSERT_TRUE(
        spinUntil([&] { return searchedTexts()[greeting] == "Changed while away"; }, 10000));
    ASSERT_TRUE(
        spinUntil([&] { return responseStore->entries[kUser][0].text() == "Changed while away"; }));

    server.editItem(kUser, sales, greeting, {{"text", "Second change"}});
    repository->resyncAfterGap(std::chrono::seconds(6));  // within ten minutes of the last
    // Watches for half a second that the new text stays away. The same change then arrives after
    // the long gap, which shows that it was held back and not lost.
    EXPECT_FALSE(spinUntil([&] { return searchedTexts()[greeting] == "Second change"; }, 500));
    repository->resyncAfterGap(std::chrono::minutes(3));  // longer than the activity time-out
    EXPECT_TRUE(spinUntil([&] { return searchedTexts()[greeting] == "Second change"; }, 10000));
}

// A live change that arrives while a reload is under way is not lost when the reload lands.
TEST_F(DownloadTest, ALiveChangeDuringAReloadIsKept) {
    const auto sales = makeList("Sales");
    const auto greeting = makeItem(sales, "Greeting");
    download();
    // Set after the first download so that its single use falls to the reload. The 400 ms keep the
    // details request open while the live changes below are made.
    server.setFault({{"path", detailsPath(sales, greeting)}, {"delayMs", 400}, {"count", 1}});

    await(repository->clear(true));
    bool finished = false;
    // Named: the closure holds the references for as long as the task runs.
    auto reloadBody = [&]() -> QCoro::Task<void> {
        co_await repository->init({});
        finished = true;
    };
    // A QCoro task starts when it is called and runs to its first suspension, so the reload is
    // already under way when the edits follow.
    auto reload = reloadBody();
    repository->editQuickResponse(sales,
                                  QuickResponseDetailedData::fromJson(
                                      {{"id", greeting}, {"name", "Greeting"}, {"text", "Live"}}));
    // The server knows no item with this id, so it can be in the result only if the live addition
    // was carried over into the reloaded library.
    repository->addQuickResponse(sales,
                                 QuickResponseDetailedData::fromJson(
                                     {{"id", 99999}, {"name", "Added"}, {"text", "Added live"}}));
    ASSERT_TRUE(spinUntil([&] { return finished; }, 10000));

    const auto texts = searchedTexts();
    // The reload brings "Text of Greeting" from the server, and the newer live text has to win
    // over it.
    EXPECT_EQ(texts.at(greeting), "Live");
    EXPECT_EQ(texts.at(99999), "Added live");
    // One downloaded and one added item, neither of them doubled.
    EXPECT_EQ(repository->quickResponseLists().value()->at(0).children()->size(), 2u);
}

// An items answer without data skips its list; the download goes on with the next.
TEST_F(DownloadTest, AListWhoseItemsCameWithoutDataIsSkipped) {
    const auto empty = makeList("Without data");
    makeItem(empty, "Never seen");
    const auto sales = makeList("Sales");
    const auto greeting = makeItem(sales, "Greeting");
    server.setFault({{"path", "v1/quickResponseLists/" + std::to_string(empty) + "/quickResponses"},
                     {"nullData", true}});

    // Must exist before the download, whose log line it is to catch.
    LogCapture log;
    const auto reports = download();

    EXPECT_TRUE(repository->isInitialized());
    EXPECT_EQ(searchedTexts(), (std::map<std::int64_t, std::string>{{greeting, "Text of Greeting"}}));
    // The skipped list stays in the library with its children unset, which is not the same as a
    // list with no items.
    EXPECT_FALSE(repository->quickResponseLists().value()->at(0).children());
    // The skipped list counts as done too, otherwise the lists would end at one of two.
    EXPECT_EQ(reports.back(), (Report{2, 2, 1, 1}));
    EXPECT_TRUE(log.contains("The items of list " + std::to_string(empty) + " came without data"));
}

TEST_F(DownloadTest, AllTwoHundredFiftyDetailsArriveWithoutFaults) {
    const auto list = makeList("Bulk");
    // Two full portions of 100 and a rest of 50, so losing the short last portion would show in
    // the count.
    for (int i = 0; i < 250; ++i) makeItem(list, "Item " + std::to_string(i));

    const auto reports = download();

    ASSERT_TRUE(repository->quickResponses().value());
    EXPECT_EQ(repository->quickResponses().value()->size(), 250u);
    EXPECT_EQ(reports.back(), (Report{1, 1, 250, 250}));
}

TEST_F(DownloadTest, SignOutDuringTheDetailsStopsTheDownloadWithoutPublishing) {
    const auto first = makeList("First");
    const auto slow = makeItem(first, "Slow");
    const auto second = makeList("Second");
    makeItem(second, "Other");
    // Holds back the only detail of the first list for half a second, so that the sign-out falls
    // while the request is open.
    server.setFault({{"path", "v1/quickResponseLists/" + std::to_string(first) +
                                  "/quickResponses/" + std::to_string(slow)},
                     {"delayMs", 500}});

    std::vector<Report> reports;
    std::optional<std::string> failure;
    bool finished = false;
    auto running = [&]() -> QCoro::Task<void> {
        try {
            co_await repository->init(
                [&](const DownloadProgress& p) { reports.push_back(tupleOf(p)); });
        } catch (const std::exception& error) {
            failure = error.what();
        }
        finished = true;
    }();
    // The third report is {2, 0, 1, 0}: the items are known and no detail has arrived yet.
    ASSERT_TRUE(spinUntil([&] { return reports.size() >= 3; }));  // stage 6 of the first list
    await(repository->clear(false));
    // Counted after the sign-out, so a report that comes later makes the comparison below fail.
    const auto reportsAtSignOut = reports.size();
    ASSERT_TRUE(spinUntil([&] { return finished; }, 10000));

    EXPECT_EQ(failure, "current session not matched");
    EXPECT_EQ(reports.size(), reportsAtSignOut);
    EXPECT_TRUE(repository->quickResponseLists().value()->empty());
    EXPECT_FALSE(repository->quickResponses().value());
    EXPECT_FALSE(repository->isInitialized());
    drainEvents();
    EXPECT_EQ(treeStore->writes + responseStore->writes, 0);
}

}  // namespace
}  // namespace talvora::test
