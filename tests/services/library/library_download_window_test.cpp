#include <gtest/gtest.h>

#include <algorithm>
#include <coroutine>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "services/library/library_download.h"

namespace talvora::test {
namespace {

using Report = std::tuple<int, int, int, int>;
using Ids = std::vector<std::int64_t>;

// Lists and items answer at once; each details request waits until the test answers it, so the
// test decides the order of arrival and sees every state in between. Item ids are unique across
// lists.
class ScriptedService {
public:
    explicit ScriptedService(std::vector<std::pair<std::int64_t, Ids>> lists)
        : _lists(std::move(lists)) {}
    // Whatever is still waiting fails, so that no request is left hanging.
    ~ScriptedService() {
        while (!_waiting.empty()) fail(_waiting.begin()->first);
    }

    LibraryRequests requests() {
        return {
            .lists = [this] { return _listsAnswer(); },
            .items = [this](std::int64_t listId) { return _itemsAnswer(listId); },
            .details = [this](std::int64_t, std::int64_t itemId) { return _details(itemId); },
        };
    }

    void answer(std::int64_t itemId) { _end(itemId, false); }
    // Answers with a final refusal (404): never tried again.
    void fail(std::int64_t itemId) { _end(itemId, true); }
    Ids inFlight() const {
        Ids ids;
        for (const auto& [id, waiting] : _waiting) ids.push_back(id);
        return ids;
    }

    Ids sent;  // details requests, by item id, in the order they were sent
    std::size_t mostInFlight = 0;

private:
    struct Waiting {
        std::coroutine_handle<> handle;
        bool failed = false;
    };
    struct Answered {
        ScriptedService& service;
        std::int64_t itemId;
        bool failed = false;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) {
            service._waiting[itemId] = {handle};
            service.mostInFlight = std::max(service.mostInFlight, service._waiting.size());
        }
        bool await_resume() const noexcept { return service._lastFailed; }
    };

    void _end(std::int64_t itemId, bool failed) {
        const auto found = _waiting.find(itemId);
        ASSERT_NE(found, _waiting.end()) << "item " << itemId << " is not in flight";
        const auto handle = found->second.handle;
        _waiting.erase(found);
        _lastFailed = failed;
        handle.resume();
    }

    QCoro::Task<LibraryRequests::ListsAnswer> _listsAnswer() {
        std::vector<QuickResponseCategoryData> lists;
        for (const auto& [id, items] : _lists)
            lists.emplace_back(QuickResponseCategoryData::Fields{.id = id, .name = "List"});
        co_return LibraryRequests::ListsAnswer{true, lists};
    }

    QCoro::Task<LibraryRequests::ItemsAnswer> _itemsAnswer(std::int64_t listId) {
        std::vector<QuickResponseDetailedData> items;
        for (const auto& [id, itemIds] : _lists)
            if (id == listId)
                for (const auto itemId : itemIds)
                    items.emplace_back(QuickResponseDetailedData::Fields{.id = itemId});
        co_return LibraryRequests::ItemsAnswer{true, QuickResponseDetailedData::List(items)};
    }

    QCoro::Task<LibraryRequests::DetailsAnswer> _details(std::int64_t itemId) {
        sent.push_back(itemId);
        const bool failed = co_await Answered{*this, itemId};
        if (failed) {
            HttpFailure::Details refusal;
            refusal.method = "GET";
            refusal.requestUrl = "item " + std::to_string(itemId);
            refusal.status = 404;
            throw HttpFailure(refusal);
        }
        co_return LibraryRequests::DetailsAnswer{
            true, QuickResponseDetailedData({.id = itemId, .name = "Item", .text = "Text"})};
    }

    std::vector<std::pair<std::int64_t, Ids>> _lists;
    std::map<std::int64_t, Waiting> _waiting;
    bool _lastFailed = false;
};

// One download over a scripted service with a small window; everything it reports is kept.
class WindowTest : public ::testing::Test {
protected:
    void start(ScriptedService& service, int window, int portion = 100) {
        sessionCurrent = true;
        reports.clear();
        detailsFailures.clear();
        result.reset();
        failure.reset();
        finished = false;
        _running = [](WindowTest* self, LibraryRequests requests, LibraryDownload::Options options,
                      LibraryDownload::Hooks hooks)
            -> QCoro::Task<void> {
            try {
                self->result = co_await LibraryDownload::run(std::move(requests), options, hooks);
            } catch (const std::exception& error) {
                self->failure = error.what();
            }
            self->finished = true;
        }(this, service.requests(),
            {.portionSize = portion,
             .requestWindow = window,
             .sequentialDetails = false,
             .retry = {}},
            {.alive = [] { return true; },
             .sessionCurrent = [this] { return sessionCurrent; },
             .onProgress =
                 [this](const DownloadProgress& p) {
                     reports.emplace_back(p.categoriesTotal(), p.categoriesDone(),
                                          p.quickResponsesTotal(), p.quickResponsesDone());
                 },
             .onDetailsFailure =
                 [this](const std::string& text) { detailsFailures.push_back(text); }});
    }

    Ids childrenOf(std::size_t list) const {
        Ids ids;
        for (const auto& item : *result->lists.at(list).children()) ids.push_back(item.id());
        return ids;
    }

    bool sessionCurrent = true;
    std::vector<Report> reports;
    std::vector<std::string> detailsFailures;
    std::optional<DownloadedLibrary> result;
    std::optional<std::string> failure;
    bool finished = false;

private:
    std::optional<QCoro::Task<void>> _running;
};

// A window of three over two lists of five: the second list's requests go out while the first
// still waits; its answers are held until its turn and then counted, earliest first, in the
// same twelve-step shape of progress as without a window.
TEST_F(WindowTest, LaterListsAreRequestedAheadAndTheirAnswersHeldUntilTheirTurn) {
    ScriptedService service({{1, {11, 12, 13, 14, 15}}, {2, {21, 22, 23, 24, 25}}});
    start(service, 3);
    EXPECT_EQ(service.inFlight(), (Ids{11, 12, 13}));

    for (const auto id : {11, 12, 13}) service.answer(id);
    EXPECT_EQ(service.inFlight(), (Ids{14, 15, 21}));  // the second list before the first ends
    service.answer(14);
    service.answer(22);
    service.answer(21);
    EXPECT_EQ(service.inFlight(), (Ids{15, 23, 24}));
    EXPECT_EQ(reports.back(), (Report{2, 0, 5, 4}));  // held: not counted yet

    service.answer(15);
    EXPECT_EQ(reports.back(), (Report{2, 1, 5, 2}));  // the second list's turn took both
    for (const auto id : {24, 23, 25}) service.answer(id);

    ASSERT_TRUE(finished);
    ASSERT_FALSE(failure) << *failure;
    const std::vector<Report> expected{
        {2, 0, 0, 0}, {2, 0, 5, 0}, {2, 0, 5, 0}, {2, 0, 5, 1}, {2, 0, 5, 2}, {2, 0, 5, 3},
        {2, 0, 5, 4}, {2, 0, 5, 5}, {2, 1, 5, 5}, {2, 1, 5, 5}, {2, 1, 5, 0}, {2, 1, 5, 1},
        {2, 1, 5, 2}, {2, 1, 5, 3}, {2, 1, 5, 4}, {2, 1, 5, 5}, {2, 2, 5, 5}};
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(childrenOf(0), (Ids{11, 12, 13, 14, 15}));
    EXPECT_EQ(childrenOf(1), (Ids{22, 21, 24, 23, 25}));  // in order of arrival
    EXPECT_EQ(service.sent, (Ids{11, 12, 13, 14, 15, 21, 22, 23, 24, 25}));
    EXPECT_EQ(service.mostInFlight, 3u);
}

// Whatever the order of the answers, the window stays full and never overflows, every list
// gets all its items and counts them from 0 to its total at its own turn. Portions of four make
// groups of waiting inside a list, which the window runs across.
TEST_F(WindowTest, TheWindowStaysWithinItsSizeAcrossListsOfAnySize) {
    std::vector<std::pair<std::int64_t, Ids>> lists;
    const std::vector<int> sizes{9, 1, 0, 23, 4};
    std::int64_t nextItem = 100;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        Ids items;
        for (int k = 0; k < sizes[i]; ++k) items.push_back(nextItem++);
        lists.emplace_back(static_cast<std::int64_t>(i + 1), items);
    }
    ScriptedService service(lists);
    start(service, 5, 4);
    // Newest first, then oldest first, in turn: later lists often answer before earlier ones.
    for (bool newest = true; !service.inFlight().empty(); newest = !newest) {
        EXPECT_EQ(service.inFlight().size(),
                  std::min<std::size_t>(5, 37 - service.sent.size() + service.inFlight().size()));
        const Ids inFlight = service.inFlight();
        service.answer(newest ? inFlight.back() : inFlight.front());
    }

    ASSERT_TRUE(finished);
    ASSERT_FALSE(failure) << *failure;
    EXPECT_EQ(service.mostInFlight, 5u);
    Ids everyItem;
    for (const auto& [id, items] : lists)
        everyItem.insert(everyItem.end(), items.begin(), items.end());
    EXPECT_EQ(service.sent, everyItem);  // list after list, each in its order
    for (std::size_t i = 0; i < lists.size(); ++i) {
        Ids received = childrenOf(i);
        std::sort(received.begin(), received.end());
        EXPECT_EQ(received, lists[i].second);
    }
    // Each list at its turn: its total twice, then 1..n, then the list done.
    Report progress{5, 0, 0, 0};
    std::vector<Report> expected{progress};
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        std::get<2>(progress) = sizes[i];
        expected.push_back(progress);
        std::get<3>(progress) = 0;
        expected.push_back(progress);
        for (int k = 1; k <= sizes[i]; ++k) {
            std::get<3>(progress) = k;
            expected.push_back(progress);
        }
        std::get<1>(progress) = static_cast<int>(i) + 1;
        expected.push_back(progress);
    }
    EXPECT_EQ(reports, expected);
}

// A failure that arrives ahead of its list's turn is reported when that list's wait ends, not
// while an earlier list is waited for; the list keeps the items that came.
TEST_F(WindowTest, AFailureOfALaterListIsReportedAtItsTurn) {
    ScriptedService service({{1, {11, 12}}, {2, {21, 22}}});
    start(service, 2);
    service.answer(11);
    service.fail(21);  // the second list's, held
    EXPECT_TRUE(detailsFailures.empty());
    service.answer(12);
    EXPECT_TRUE(detailsFailures.empty());  // its list still waits for 22
    service.answer(22);

    ASSERT_TRUE(finished);
    ASSERT_FALSE(failure) << *failure;
    ASSERT_EQ(detailsFailures.size(), 1u);
    EXPECT_NE(detailsFailures[0].find("404"), std::string::npos) << detailsFailures[0];
    EXPECT_EQ(childrenOf(1), (Ids{22}));
    EXPECT_EQ(result->missingItems, 1);
    EXPECT_EQ(reports.back(), (Report{2, 2, 2, 1}));
}

// Once the session is over nothing more is sent, the requests in flight still end, and the
// download stops at the next list's start without a report. With a window of one the list's
// turn waits for a request never sent: dropping it ends the download from inside the window.
TEST_F(WindowTest, ASessionChangeStopsSendingAndTheDownload) {
    for (const auto& [window, expectedSent] : {std::pair{2, Ids{11, 12}}, std::pair{1, Ids{11}}}) {
        SCOPED_TRACE(window);
        ScriptedService service({{1, {11, 12, 13}}, {2, {21}}});
        start(service, window);
        const auto reportsBefore = reports.size();
        sessionCurrent = false;
        while (!service.inFlight().empty()) service.answer(service.inFlight().front());

        ASSERT_TRUE(finished);
        EXPECT_EQ(failure, kSessionNotMatchedText);
        EXPECT_EQ(service.sent, expectedSent);
        EXPECT_EQ(reports.size(), reportsBefore);
    }
}

}  // namespace
}  // namespace talvora::test
