/*
 * Runs QuickResponseRepository's download against a server process started for the test and
 * compares what comes out at three places: the progress callback, the published lists, responses
 * and tree, and the two memory stores. Each test first creates its library on the server, because
 * init reads whatever is there when it starts. The ids the server hands back tie later checks and
 * injected faults to single entries, and a fault is bound to one request path, so one answer can
 * fail or come late while the others stay normal. The fixture is built anew for each test, so
 * server, stores and sign-in are not carried from one to the next.
 */
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "core/failure.h"
#include "devserver_process.h"
#include "library_fakes.h"
#include "services/library/quick_response_repository.h"
#include "test_support.h"

namespace talvora::test {
namespace {

using Report = std::tuple<int, int, int, int>;
using nlohmann::json;

// Flattens the four counters so that whole report sequences can be compared with ==. The order is
// lists total, lists done, responses total, responses done: {2, 1, 2, 0} means one of two lists is
// finished and none of the current list's two responses has come.
Report tupleOf(const DownloadProgress& p) {
    return {p.categoriesTotal(), p.categoriesDone(), p.quickResponsesTotal(), p.quickResponsesDone()};
}

// The stand-in service with an empty library for the demo operator, which each test fills
// through the admin endpoint, and a repository signed in as that operator.
class DownloadTest : public ::testing::Test {
protected:
    // The order matters: the sign-in reply supplies the authorization, and the repository is built
    // with it. A failed ASSERT here also keeps the test body from running with a null repository.
    void SetUp() override {
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        ASSERT_TRUE(emptyDemoLibrary(server));
        const auto signIn = server.signIn(server.demoEmail(), server.demoPassword());
        ASSERT_TRUE(signIn.ok());
        auth = std::make_shared<TokenOnlyAuthorization>(AuthResponseData::fromJson(signIn.body["data"]));
        registry.registerSingleton<IAuthorizationRepository>([this] { return auth; });
        repository = std::make_unique<QuickResponseRepository>(treeStore, responseStore, auth,
                                                               server.buildSettings(), registry);
    }

    // Returns the id the server assigned. The check is EXPECT because ASSERT can only be used in
    // functions returning void. Tests rely on creation order: the list made first is expected as
    // lists[0].
    std::int64_t makeList(const std::string& name) {
        const auto reply = server.createList(kUser, {{"name", name}});
        EXPECT_TRUE(reply.ok()) << reply.raw.toStdString();
        return reply.body["data"]["id"].get<std::int64_t>();
    }

    // The text is derived from the name, so "Greeting" gets "Text of Greeting". Nothing here marks
    // an item as a folder; it becomes one when a later item names its id as parentId.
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
        // An exception from init leaves through await and takes these reports with it, so tests
        // that expect a failure call init themselves and keep their own vector.
        std::vector<Report> reports;
        await(repository->init([&](const DownloadProgress& p) { reports.push_back(tupleOf(p)); }),
              30000);
        return reports;
    }

    // The same id owns the entries created on the server and is the key under which both stores
    // are checked.
    static constexpr std::int64_t kUser = DevServerProcess::demoUserId;
    // Members are destroyed in reverse order, so the repository goes before the stores, the
    // registry and the server it was built with.
    DevServerProcess server{oneListLibrary()};
    ServiceLocator registry{"nix"};
    std::shared_ptr<MemoryTreeStore> treeStore = std::make_shared<MemoryTreeStore>();
    std::shared_ptr<MemoryResponseStore> responseStore = std::make_shared<MemoryResponseStore>();
    std::shared_ptr<TokenOnlyAuthorization> auth;
    std::unique_ptr<QuickResponseRepository> repository;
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

    // Response counts belong to the current list and are not summed up. A list first sets its
    // total, then resets the done count, each with a report. For the first list both give {2, 0,
    // 3, 0}, as the count is still 0; for the second they show as {2, 1, 2, 3} and then {2, 1, 2,
    // 0}, so done may briefly exceed total. The folder counts as one of the three.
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
    for (const auto& item : *lists[0].children()) {
        // parentCategoryId is the list an item belongs to, even for an item inside a folder;
        // parentId names the folder only.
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
    // A missing path becomes "-", which matches no expected path and so shows up as a difference.
    for (const auto& item : *responses) namesAndPaths.emplace_back(item.name(), item.path().value_or("-"));
    // Each list's two entries are sorted separately. The order inside a list is left open, while
    // Sales before Support is still checked.
    std::sort(namesAndPaths.begin(), namesAndPaths.begin() + 2);
    std::sort(namesAndPaths.begin() + 2, namesAndPaths.end());
    // A path runs from the list down to the folder and leaves out the response's own name.
    const std::vector<std::pair<std::string, std::string>> expectedResponses{
        {"Card refund", "Sales > Refunds"}, {"Greeting", "Sales"}, {"Contacts", "Support"}, {"Hours", "Support"}};
    EXPECT_EQ(namesAndPaths, expectedResponses);

    const auto& tree = repository->quickResponsesTree().value().categories();
    ASSERT_EQ(tree.size(), 2u);
    // Card refund sits under Refunds, so Sales has two children here although three items were
    // made.
    ASSERT_EQ(tree[0].children()->size(), 2u);  // Refunds and Greeting at the top

    // Both stores hold the operator's copy (the tree write is not waited for).
    ASSERT_TRUE(spinUntil([&] { return treeStore->entries.contains(kUser); }));
    // The wait above has to come first: operator[] would insert an empty entry for a missing key.
    EXPECT_EQ(treeStore->entries[kUser], lists);
    EXPECT_EQ(responseStore->entries[kUser], *responses);
}

// With no lists the single report is all zeros. The responses are set but empty, which differs
// from the unset value left by a failed download.
TEST_F(DownloadTest, NoListsReportOnceAndPublishAnEmptyLibrary) {
    const auto reports = download();

    EXPECT_EQ(reports, (std::vector<Report>{{0, 0, 0, 0}}));
    EXPECT_TRUE(repository->isInitialized());
    ASSERT_TRUE(repository->quickResponses().value());
    EXPECT_TRUE(repository->quickResponses().value()->empty());
    ASSERT_TRUE(spinUntil([&] { return treeStore->entries.contains(kUser); }));
    EXPECT_TRUE(responseStore->entries.contains(kUser));
}

TEST_F(DownloadTest, AFailedItemsRequestFailsTheDownloadAndPublishesNothing) {
    const auto sales = makeList("Sales");
    makeItem(sales, "Greeting");
    // Only the request for this list's items fails. The lists themselves have been counted by
    // then, hence the one report {1, 0, 0, 0}.
    server.setFault({{"path", "v1/quickResponseLists/" + std::to_string(sales) + "/quickResponses"},
                     {"status", 500}});

    std::vector<Report> reports;
    EXPECT_THROW(await(repository->init([&](const DownloadProgress& p) { reports.push_back(tupleOf(p)); })),
                 HttpFailure);

    EXPECT_EQ(reports, (std::vector<Report>{{1, 0, 0, 0}}));
    EXPECT_FALSE(repository->isInitialized());
    EXPECT_TRUE(repository->quickResponseLists().value()->empty());
    EXPECT_FALSE(repository->quickResponses().value());
    // Pending events get their turn before counting, so a write that was only queued would be
    // noticed too.
    drainEvents();
    EXPECT_EQ(treeStore->writes + responseStore->writes, 0);
}

// 250 details are waited for as 100, 100 and 50: a failure in the second portion ends the
// waiting before the slow third portion has arrived, and the download goes on.
TEST_F(DownloadTest, DetailsAreWaitedForInPortionsOfAHundred) {
    // Has to exist before the download starts, since the logged failure is read from it at the
    // end.
    ErrorLogNavigator navigator;
    const auto list = makeList("Bulk");
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 250; ++i) ids.push_back(makeItem(list, "Item " + std::to_string(i)));
    const auto second = makeList("After");
    makeItem(second, "Last");

    const std::string prefix = "v1/quickResponseLists/" + std::to_string(list) + "/quickResponses/";
    // Index 150 lies in the second portion (100 to 199). Indexes 200 to 249 make up the third, and
    // their delay keeps them from arriving before the failure is met.
    server.setFault({{"path", prefix + std::to_string(ids[150])}, {"status", 500}});
    for (int i = 200; i < 250; ++i) server.setFault({{"path", prefix + std::to_string(ids[i])}, {"delayMs", 1500}});

    const auto reports = download();

    const auto& lists = *repository->quickResponseLists().value();
    ASSERT_EQ(lists.size(), 2u);
    ASSERT_TRUE(lists[0].children());
    // 100 from the first portion and 99 from the second; the 50 delayed ones are not included.
    EXPECT_EQ(lists[0].children()->size(), 199u);  // the first two portions without the failed one
    ASSERT_TRUE(lists[1].children());
    EXPECT_EQ(lists[1].children()->size(), 1u);     // the next list still came
    // The last report speaks of the list "After" with its single item, so the failure in "Bulk"
    // leaves no trace in it.
    EXPECT_EQ(reports.back(), (Report{2, 2, 1, 1}));
    EXPECT_TRUE(repository->isInitialized());

    drainEvents();
    ASSERT_EQ(navigator.logs.state().size(), 1u);
    EXPECT_NE(navigator.logs.state()[0].find("500"), std::string::npos) << navigator.logs.state()[0];
}

// Covers the last, partly filled portion: 100 + 100 + 50 must give all 250.
TEST_F(DownloadTest, AllTwoHundredFiftyDetailsArriveWithoutFaults) {
    const auto list = makeList("Bulk");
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
    server.setFault({{"path", "v1/quickResponseLists/" + std::to_string(first) + "/quickResponses/" +
                                  std::to_string(slow)},
                     {"delayMs", 500}});

    std::vector<Report> reports;
    std::optional<std::string> failure;
    bool finished = false;
    auto running = [&]() -> QCoro::Task<void> {
        try {
            co_await repository->init([&](const DownloadProgress& p) { reports.push_back(tupleOf(p)); });
        } catch (const std::exception& error) {
            failure = error.what();
        }
        finished = true;
    }();
    // With one item the first three reports are {2, 0, 0, 0}, {2, 0, 1, 0} and {2, 0, 1, 0}. The
    // fourth needs the delayed detail, so the sign-out falls while that request is open.
    ASSERT_TRUE(spinUntil([&] { return reports.size() >= 3; }));  // stage 6 of the first list
    await(repository->clear(false));
    // Taken after clear has finished; a report made later would break the comparison below.
    const auto reportsAtSignOut = reports.size();
    ASSERT_TRUE(spinUntil([&] { return finished; }, 10000));

    // The stopped download ends with an exception, not with a quiet return, so a caller can tell
    // it from a finished one.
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
