/*
 * Drives the quick-response blocs and the progress cubit through a real Qt event loop and checks
 * the exact states they publish. Events are only queued by add(), so a test spins the loop until
 * the expected state arrives, then often drains it again so that a surplus state would show up in
 * the comparison. Library tests run over in-memory stores keyed by user id. The download tests add
 * a local server process whose content and faults the test sets before the event that makes the
 * bloc fetch.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/quick_responses/progress_cubit.h"
#include "app/quick_responses/quick_responses_bloc.h"
#include "app/quick_responses/show_item_bloc.h"
#include "core/off_loop.h"
#include "devserver_process.h"
#include "services/library/library_fakes.h"
#include "services/library/quick_response_repository.h"
#include "test_support.h"

namespace talvora::test {
namespace {

using Item = QuickResponseDetailedData;
// Both the store entries and the authorization carry this id. With different ids the repository
// would look under another key and find no cached library.
constexpr std::int64_t kUser = 31;

const char* kOpeningLines[] = {"!!! ON INITIAL LOADING EVENT INIT PUSHER SUBSCRIBE", "Initialize pusher",
                               "Initialize pusher listeners", "Try to get cached data"};
const char* kNoCache = "Cached data doesn't exist, sync init quick responses service";
const char* kAlready = "Already initialized, showing tree view";

// Every state the bloc publishes from now on, by kind.
struct Recorder {
    // Only states published after construction are recorded; the Idle state the bloc already holds
    // is not replayed. The callback keeps this pointer, so a recorder must stay where it was built
    // while the bloc can still publish.
    explicit Recorder(QuickResponsesBloc& bloc) {
        bloc.listen([this](const QuickResponsesStatePtr& state) { states.push_back(state); });
    }
    // The checks are independent, so a state of a kind not listed here adds nothing, and the
    // result can then be shorter than states.
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const auto& s : states) {
            if (s->is<QuickResponsesIdleState>()) out.push_back("Idle");
            if (s->is<QuickResponsesInitialLoadingState>()) out.push_back("InitialLoading");
            if (s->is<QuickResponsesDownloadProgressState>()) out.push_back("Progress");
            if (s->is<QuickResponsesTreeState>()) out.push_back("Tree");
            if (s->is<QuickResponsesSearchState>()) out.push_back("Search");
            if (s->is<QuickResponsesDownloadFailedState>()) out.push_back("Failed");
        }
        return out;
    }
    std::vector<QuickResponsesStatePtr> states;
};

std::vector<std::string> names(const std::vector<Item>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.name());
    return out;
}

// A library that is in the local store: no network is touched.
class CachedLibraryTest : public ::testing::Test {
protected:
    CachedLibraryTest() {
        // The items differ in where a query can hit. Item 4 has no text at all, item 5 is Cyrillic
        // with a different case in name and text, and items 3 and 6 contain no space anywhere, so
        // a search for a single space must leave them out.
        const std::vector<Item> responses{
            Item({.id = 1, .name = "Delivery", .text = "The price of delivery is fixed."}),
            Item({.id = 2, .name = "Price list", .text = "See the attachment."}),
            Item({.id = 3, .name = "Greeting", .text = "Hello!"}),
            Item({.id = 4, .name = "PRICE without text"}),
            Item({.id = 5, .name = "Цена", .text = "ЦЕНА указана"}),
            Item({.id = 6, .name = "Nospace", .text = "one"}),
        };
        treeStore->entries[kUser] = {QuickResponseCategoryData({.id = 9, .name = "Sales", .children = Item::List(responses)})};
        responseStore->entries[kUser] = responses;
        auto auth = std::make_shared<TokenOnlyAuthorization>(
            AuthResponseData({.cabinetUserId = kUser, .accessToken = "a", .refreshToken = "r"}));
        repository = std::make_shared<QuickResponseRepository>(treeStore, responseStore, auth,
                                                               BuildSettings::fromBuild(), registry);
    }

    // Members are destroyed in reverse order, so the fixture lets go of the repository before the
    // stores and the registry it was built with.
    ServiceLocator registry{"nix"};
    std::shared_ptr<MemoryTreeStore> treeStore = std::make_shared<MemoryTreeStore>();
    std::shared_ptr<MemoryResponseStore> responseStore = std::make_shared<MemoryResponseStore>();
    std::shared_ptr<QuickResponseRepository> repository;
};

TEST_F(CachedLibraryTest, ALibraryInTheStoreIsShownWithoutDownloading) {
    LogCapture log;
    QuickResponsesBloc bloc(repository);
    Recorder recorder(bloc);
    EXPECT_TRUE(bloc.state()->is<QuickResponsesIdleState>());

    bloc.add(QuickResponsesInitialLoadingEvent{});
    ASSERT_TRUE(spinUntil([&] { return !recorder.states.empty(); }));
    // One state has arrived by now. Running the loop further gives an unwanted second one, such as
    // a progress report, the chance to arrive before the exact comparison.
    drainEvents();

    EXPECT_EQ(recorder.kinds(), (std::vector<std::string>{"Tree"}));
    for (const char* line : kOpeningLines) EXPECT_TRUE(log.contains(line)) << line;
    EXPECT_FALSE(log.contains(kNoCache));
    EXPECT_FALSE(log.contains(kAlready));
    // Showing a cached library does not count as initialization. The flag stays false here, and
    // the log line about being already initialized is absent for the same reason.
    EXPECT_FALSE(repository->isInitialized());
}

TEST_F(CachedLibraryTest, SearchMatchesTextThenNameIgnoringCaseInLibraryOrder) {
    QuickResponsesBloc bloc(repository);
    await(repository->initFromLocalStorage());  // the index follows the responses as they change

    struct Case {
        std::string query;
        std::vector<std::string> found;
    };
    // For "PRICE", Delivery matches through its text ("The price of delivery"), while Price list
    // matches through its name because its text has no such word. The order is that of the
    // library, not text matches before name matches.
    const std::vector<Case> cases{
        {"PRICE", {"Delivery", "Price list", "PRICE without text"}},  // text, then name; in order
        {"without", {"PRICE without text"}},                          // absent text, found by name
        {"цена", {"Цена"}},                                           // beyond ASCII
        {" ", {"Delivery", "Price list", "PRICE without text", "Цена"}},  // a space is a character
        {"attachment.", {"Price list"}},
        {"nothing like this", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(names(bloc.search(c.query)), c.found) << "'" << c.query << "'";
    // keywords and path are not searched
    EXPECT_TRUE(bloc.search("Sales").empty());
}

TEST_F(CachedLibraryTest, SearchEventsPublishResultsAndAnEmptyQueryShowsTheTree) {
    LogCapture log;
    QuickResponsesBloc bloc(repository);
    await(repository->initFromLocalStorage());
    Recorder recorder(bloc);

    // All three events are queued before the loop runs, and their states must come out in the same
    // order. The query of one space is searched as it is, while the empty query leaves the search
    // and shows the tree.
    bloc.add(QuickResponsesSearchEvent{"PRICE"});
    bloc.add(QuickResponsesSearchEvent{" "});
    bloc.add(QuickResponsesSearchEvent{""});
    ASSERT_TRUE(spinUntil([&] { return recorder.states.size() == 3; }));

    EXPECT_EQ(recorder.kinds(), (std::vector<std::string>{"Search", "Search", "Tree"}));
    EXPECT_EQ(names(recorder.states[0]->as<QuickResponsesSearchState>()->results()),
              (std::vector<std::string>{"Delivery", "Price list", "PRICE without text"}));
    // The four are Delivery, Price list, PRICE without text and Цена, the items with a space in
    // their text or name.
    EXPECT_EQ(recorder.states[1]->as<QuickResponsesSearchState>()->results().size(), 4u);
    EXPECT_TRUE(log.contains("Search event - 'PRICE'..."));
}

TEST_F(CachedLibraryTest, ASearchWithNothingLoadedPublishesAnEmptyResult) {
    // The repository is not initialized here, although its stores are filled. The search must
    // still answer with an empty result, so that the view is not left waiting for a state.
    QuickResponsesBloc bloc(repository);
    Recorder recorder(bloc);
    bloc.add(QuickResponsesSearchEvent{"price"});
    ASSERT_TRUE(spinUntil([&] { return !recorder.states.empty(); }));
    ASSERT_TRUE(recorder.states[0]->is<QuickResponsesSearchState>());
    EXPECT_TRUE(recorder.states[0]->as<QuickResponsesSearchState>()->results().empty());
}

// The stand-in service with one list of one response for the signed-in demo operator, and a
// repository over memory stores that tries failed requests again without waiting long.
struct SignedInLibrary {
    // The order matters: the demo library is emptied first so that exactly one list and one item
    // remain, and the list must exist before its id can be used for the item. The checks are
    // EXPECT because the fatal ASSERT macros return from the function and cannot be used in a
    // constructor.
    SignedInLibrary() {
        EXPECT_TRUE(server.isRunning()) << server.error().toStdString();
        EXPECT_TRUE(emptyDemoLibrary(server));
        list = server.createList(DevServerProcess::demoUserId, {{"name", "Sales"}}).body["data"]["id"];
        server.createItem(DevServerProcess::demoUserId, list, {{"name", "Price"}, {"text", "It costs 5."}});
        const auto signIn = server.signIn(server.demoEmail(), server.demoPassword());
        auto auth = std::make_shared<TokenOnlyAuthorization>(AuthResponseData::fromJson(signIn.body["data"]));
        // The registry hands out the same authorization object that the repository receives
        // directly, so both routes see one signed-in user.
        registry.registerSingleton<IAuthorizationRepository>([auth] { return auth; });
        repository = std::make_shared<QuickResponseRepository>(treeStore, responseStore, auth,
                                                               server.buildSettings(), registry);
        repository->setOptions({.retry = {.firstDelay = std::chrono::milliseconds(1)}});
    }

    // Declared first, so the server is up before the constructor body talks to it and is stopped
    // only after the other members are gone.
    DevServerProcess server{oneListLibrary()};
    ServiceLocator registry{"nix"};
    std::int64_t list = 0;
    std::shared_ptr<MemoryTreeStore> treeStore = std::make_shared<MemoryTreeStore>();
    std::shared_ptr<MemoryResponseStore> responseStore = std::make_shared<MemoryResponseStore>();
    std::shared_ptr<QuickResponseRepository> repository;
};

// The empty check comes first because back() on an empty vector is undefined, and the spin loops
// call this before any state has arrived.
bool lastIs(const Recorder& recorder, const char* kind) {
    return !recorder.kinds().empty() && recorder.kinds().back() == kind;
}

// A library this large is built and indexed off the loop. An edit made while a build runs comes
// with the next build, and the tree, both boxes and the search end at the latest lists; a
// clearing meanwhile drops the build it overtook.
TEST(OffLoopLibraryTest, EditsDuringABuildAllArriveAndAClearingDropsTheBuild) {
    std::vector<Item> items;
    // Ids start at 1 and follow the list order, so the item with id n sits at index n - 1. The
    // checks by position below rely on that.
    for (std::int64_t id = 1; id <= static_cast<std::int64_t>(kOffLoopItems); ++id)
        items.push_back(Item({.id = id, .name = "R" + std::to_string(id), .text = "plain"}));
    auto treeStore = std::make_shared<MemoryTreeStore>();
    treeStore->entries[kUser] = {
        QuickResponseCategoryData({.id = 9, .name = "Big", .children = Item::List(items)})};
    ServiceLocator registry{"nix"};
    auto repository = std::make_shared<QuickResponseRepository>(
        treeStore, std::make_shared<MemoryResponseStore>(),
        std::make_shared<TokenOnlyAuthorization>(
            AuthResponseData({.cabinetUserId = kUser, .accessToken = "a", .refreshToken = "r"})),
        BuildSettings::fromBuild(), registry);
    QuickResponsesBloc bloc(repository);
    await(repository->initFromLocalStorage());
    // Waiting for the repository is not enough, because the search index for a library of this
    // size is finished later, off the loop.
    ASSERT_TRUE(spinUntil([&] { return bloc.searchIsCurrent(); }));

    repository->editQuickResponse(9, Item({.id = 1, .name = "R1", .text = "first edit"}));
    QCoreApplication::processEvents();  // the build starts
    // No events are processed between the start of the first build and this edit, so the loop has
    // not yet taken in that build's result. The second edit must not be lost when it does.
    repository->editQuickResponse(9, Item({.id = 2, .name = "R2", .text = "second edit"}));
    ASSERT_TRUE(spinUntil([&] { return bloc.searchIsCurrent() && !bloc.search("second").empty(); }));

    EXPECT_EQ(names(bloc.search("edit")), (std::vector<std::string>{"R1", "R2"}));
    // Results shown while the index was being built are found again once it is there.
    const auto shownResults = [&] {
        const auto* shown = bloc.state()->as<QuickResponsesSearchState>();
        return shown ? names(shown->results()) : std::vector<std::string>{"(no results shown)"};
    };
    // No item contains "third" yet, so the shown result starts out empty. The edit that follows
    // must bring R3 into it without another search event.
    bloc.add(QuickResponsesSearchEvent{"third"});
    ASSERT_TRUE(spinUntil([&] { return bloc.state()->is<QuickResponsesSearchState>(); }));
    repository->editQuickResponse(9, Item({.id = 3, .name = "R3", .text = "third"}));
    ASSERT_TRUE(spinUntil([&] { return shownResults() == std::vector<std::string>{"R3"}; }));
    const auto textOf = [](const QuickResponseCategoryData& list, std::size_t at) {
        // An absent text reads as an empty string. The index is not checked, so it must lie within
        // the list.
        return (*list.children())[at].text().value_or("");
    };
    const auto& shown = repository->quickResponsesTree().value().categories().front();
    const auto& stored = treeStore->entries[kUser].front();
    // The same edits are checked twice: in the tree the repository shows and in what was written
    // to the store.
    for (const auto* list : {&shown, &stored}) {
        EXPECT_EQ(textOf(*list, 0), "first edit");
        EXPECT_EQ(textOf(*list, 1), "second edit");
    }

    repository->editQuickResponse(9, Item({.id = 4, .name = "R4", .text = "fourth edit"}));
    QCoreApplication::processEvents();
    await(repository->clear());
    // Clearing has finished while a build may still be running. Waiting for the pool lets that
    // build end, and draining the loop then delivers its result, so the checks below run after the
    // moment at which a stale result could have brought the library back.
    offLoopPool().waitForDone();
    drainEvents();
    EXPECT_FALSE(repository->quickResponses().value());
    EXPECT_TRUE(bloc.search("edit").empty());
    // Index 3 is the item with id 4. It still reads "plain", so the overtaken build did not write
    // the fourth edit. The entry is still there because clearing the repository leaves this
    // store's content in place.
    EXPECT_EQ(textOf(treeStore->entries[kUser].front(), 3), "plain");
}

// The first sign-in downloads from the stand-in service; a reload clears and downloads again.
TEST(DownloadingBlocTest, FirstSignInDownloadsWithProgressAndAReloadDownloadsAgain) {
    SignedInLibrary library;
    auto& server = library.server;
    const auto list = library.list;
    auto repository = library.repository;
    QuickResponsesBloc bloc(repository);
    Recorder recorder(bloc);

    {
        LogCapture log;
        bloc.add(QuickResponsesInitialLoadingEvent{});
        ASSERT_TRUE(spinUntil([&] { return !recorder.states.empty() && recorder.states.back()->is<QuickResponsesTreeState>(); }, 20000));
        drainEvents();
        // (1,0,0,0), (1,0,1,0) twice, (1,0,1,1), (1,1,1,1): one state per report, equal or not
        EXPECT_EQ(recorder.kinds(), (std::vector<std::string>{"Progress", "Progress", "Progress", "Progress",
                                                              "Progress", "Tree"}));
        EXPECT_EQ(recorder.states[4]->as<QuickResponsesDownloadProgressState>()->progress(),
                  DownloadProgress(1, 1, 1, 1));
        // The two lines mark both ends of the first load: no cached data was found, and after the
        // download the tree is shown by way of the initialized path.
        EXPECT_TRUE(log.contains(kNoCache));
        EXPECT_TRUE(log.contains(kAlready));
    }
    {
        LogCapture log;
        // Emptied so that the next comparison covers only the second loading event, which must
        // show the tree at once without downloading.
        recorder.states.clear();
        bloc.add(QuickResponsesInitialLoadingEvent{});
        ASSERT_TRUE(spinUntil([&] { return !recorder.states.empty(); }));
        drainEvents();
        EXPECT_EQ(recorder.kinds(), (std::vector<std::string>{"Tree"}));
        EXPECT_TRUE(log.contains(kAlready));
        EXPECT_FALSE(log.contains("Try to get cached data"));
    }
    {
        // The item is added on the server only, so the repository can learn of it in no other way
        // than by downloading again.
        server.createItem(DevServerProcess::demoUserId, list, {{"name", "Second"}, {"text", "Added later."}});
        recorder.states.clear();
        bloc.add(QuickResponseUpdateEvent{});
        // The size condition keeps a lone tree state from ending the wait, since a reload has to
        // publish InitialLoading before it. Only the first and last kinds are fixed here; the
        // reports in between are not counted.
        ASSERT_TRUE(spinUntil([&] { return recorder.states.size() > 1 && recorder.states.back()->is<QuickResponsesTreeState>(); }, 20000));
        drainEvents();
        EXPECT_EQ(recorder.kinds().front(), "InitialLoading");
        ASSERT_TRUE(repository->quickResponses().value());
        EXPECT_EQ(repository->quickResponses().value()->size(), 2u);
        EXPECT_EQ(names(bloc.search("added")), (std::vector<std::string>{"Second"}));
    }
}

// Never an endless "Initializing": a download that fails for good says why, once in the log,
// and Retry brings the library; a reload that fails keeps the library with a notice.
TEST(DownloadingBlocTest, ADownloadThatFailsSaysWhyAndAReloadThatFailsKeepsTheLibrary) {
    SignedInLibrary library;
    QuickResponsesBloc bloc(library.repository);
    Recorder recorder(bloc);
    // The fault stays until it is cleared, so the repeated requests meet it too and the download
    // fails for good.
    library.server.setFault({{"path", "v1/quickResponseLists"}, {"status", 503}});
    {
        LogCapture log;
        bloc.add(QuickResponsesInitialLoadingEvent{});
        ASSERT_TRUE(spinUntil([&] { return lastIs(recorder, "Failed"); }, 20000));
        const auto* failed = recorder.states.back()->as<QuickResponsesDownloadFailedState>();
        EXPECT_EQ(failed->reason(), (DownloadFailureReason{.kind = DownloadFailureReason::Kind::ServiceError,
                                                           .status = 503}));
        const auto& lines = log.lines();
        // A line counts only if it has both the message and the status. The total must be exactly
        // one, so the separate attempts must not each write this line.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& line) {
                                    return line.find("The library could not be downloaded: HTTP GET") !=
                                               std::string::npos &&
                                           line.find("503") != std::string::npos;
                                }),
                  1)
            << log.joined();
    }

    library.server.clearFaults();
    bloc.add(QuickResponseUpdateEvent{});
    ASSERT_TRUE(spinUntil([&] { return lastIs(recorder, "Tree"); }, 20000));
    EXPECT_EQ(names(bloc.search("cost")), (std::vector<std::string>{"Price"}));
    EXPECT_EQ(bloc.notice().state().kind, LibraryNotice::Kind::None);

    // The library is loaded by now, which changes the outcome of a failure: the bloc returns to
    // the tree and raises a notice, where the first failure, with nothing to show, ended in the
    // Failed state.
    library.server.setFault({{"path", "v1/quickResponseLists"}, {"status", 500}});
    recorder.states.clear();
    bloc.add(QuickResponseUpdateEvent{});
    ASSERT_TRUE(spinUntil([&] { return recorder.states.size() > 1 && lastIs(recorder, "Tree"); }, 20000));
    drainEvents();
    EXPECT_EQ(bloc.notice().state().kind, LibraryNotice::Kind::UpdateFailed);
    EXPECT_EQ(names(bloc.search("cost")), (std::vector<std::string>{"Price"}));
}

TEST(ShowItemBlocTest, SectionsChangeNothingAndEmptyKeepsTheCurrentItem) {
    ShowItemBloc bloc;
    std::vector<ItemsStatePtr> states;
    bloc.listen([&](const ItemsStatePtr& s) { states.push_back(s); });
    EXPECT_TRUE(bloc.state()->is<ShowItemEmptyState>());
    const Item shown({.id = 4, .name = "Shown", .text = "Body"});

    bloc.add(ShowItemSectionEvent{});
    drainEvents();
    EXPECT_TRUE(states.empty());

    bloc.add(ShowItemEvent{shown});
    // The empty event does publish a state, but it must not wipe currentItem(). The section event
    // behind it publishes nothing, so two states are expected from three events.
    bloc.add(ShowItemEmptyEvent{});
    bloc.add(ShowItemSectionEvent{});
    ASSERT_TRUE(spinUntil([&] { return states.size() == 2; }));
    // Draining after the second state proves that the last event stays silent; the ASSERT on the
    // size would otherwise run too early to notice a third state.
    drainEvents();
    ASSERT_EQ(states.size(), 2u);
    ASSERT_TRUE(states[0]->is<ShowItemQuickResponseState>());
    EXPECT_EQ(states[0]->as<ShowItemQuickResponseState>()->item(), shown);
    EXPECT_TRUE(states[1]->is<ShowItemEmptyState>());
    EXPECT_EQ(bloc.currentItem(), shown);
}

TEST(ProgressCubitTest, PublishesNewCountersAndResetsToZeros) {
    ProgressCubit cubit;
    std::vector<DownloadProgress> seen;
    cubit.listen([&](const DownloadProgress& p) { seen.push_back(p); });
    cubit.setProgress(DownloadProgress(10, 3, 120, 40));
    // Equal to the counters already set, so it is swallowed: three calls give two reports, (10, 3,
    // 120, 40) and the zeros.
    cubit.setProgress(DownloadProgress(10, 3, 120, 40));
    cubit.clearProgress();
    drainEvents();
    EXPECT_EQ(seen, (std::vector<DownloadProgress>{DownloadProgress(10, 3, 120, 40), DownloadProgress()}));
}

TEST(ProgressCubitTest, TheFirstSettingIsToldEvenWhenItEqualsTheZeros) {
    for (const bool viaClear : {true, false}) {
        SCOPED_TRACE(viaClear ? "clearProgress" : "setProgress");
        ProgressCubit cubit;
        std::vector<DownloadProgress> seen;
        cubit.listen([&](const DownloadProgress& p) { seen.push_back(p); });
        // The call is made twice with equal zeros. The first is told although it matches the
        // starting value, the second is not, so exactly one report is expected on either route.
        for (int i = 0; i < 2; ++i) {
            if (viaClear) {
                cubit.clearProgress();
            } else {
                cubit.setProgress(DownloadProgress());
            }
        }
        drainEvents();
        EXPECT_EQ(seen, std::vector<DownloadProgress>{DownloadProgress()});
    }
}

}  // namespace
}  // namespace talvora::test
