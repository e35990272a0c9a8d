/*
 * Covers the update check from version comparison and feed parsing up to the service that offers a
 * newer version. The service fetches the feed from a small local HTTP server, picks the newest
 * item for its system, compares it with the running version, and then asks a fake dialog and opens
 * a fake browser. A background check differs from a requested one: it stays silent when there is
 * nothing new or the check fails. Requests are answered by the event loop, so tests have to await
 * or spin before they look at results.
 */
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <QNetworkReply>

#include <string>
#include <vector>

#include "core/failure.h"
#include "devserver_process.h"
#include "platform/desktop/fakes/fake_url_opener.h"
#include "services/desktop/update/appcast_reader.h"
#include "services/desktop/update/update_service.h"
#include "services/desktop/update/version_compare.h"
#include "test_support.h"

namespace talvora {
namespace {

// The expected value is the sign of the comparison: -1 when left is older, 0 when equal, 1 when
// left is newer.
struct VersionCase {
    std::string left;
    std::string right;
    int expected;
};

TEST(VersionCompareTest, ComparesAsSemanticVersions) {
    // Missing parts count as zero (1.2 equals 1.2.0) and parts compare as numbers (1.10.0 is above
    // 1.9.9, and 1.02 equals 1.2). The row of twenty nines does not fit into 64 bits and must
    // still compare as larger. Among pre-releases a number comes before a word, and alpha.2 before
    // alpha.10. Whatever follows a plus is ignored, even a hyphen that would otherwise start a
    // pre-release.
    const std::vector<VersionCase> cases = {
        {"1.0.0", "1.0.0", 0},
        {"1.2", "1.2.0", 0},
        {"1.10.0", "1.9.9", 1},
        {"2.0", "10.0", -1},
        {"1.0.1", "1.0", 1},
        {"v1.2.3", "1.2.3", 0},
        {"1.0.0.5", "1.0.0", 1},
        {"0.9", "1.0.0", -1},
        {"1.02", "1.2", 0},
        {"99999999999999999999", "1", 1},
        // Pre-releases come before their release and after the one before it.
        {"2.0.1-beta", "2.0.1", -1},
        {"2.0.1-beta", "2.0.0", 1},
        {"2.0.1-beta", "2.0.1-beta", 0},
        {"1.0.0-alpha", "1.0.0-alpha.1", -1},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
        {"1.0.0-alpha.2", "1.0.0-alpha.10", -1},
        {"1.0.0-beta.11", "1.0.0-rc.1", -1},
        {"1.0.0-rc.1", "1.0.0", -1},
        {"1.0.0+build.5", "1.0.0", 0},
        {"1.0.0-rc.1+build.5", "1.0.0-rc.1", 0},
        {"1.0.0+build-5", "1.0.0", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareVersions(c.left, c.right), c.expected) << c.left << " vs " << c.right;
        // Swapping the sides must flip the sign, so each row also checks the opposite direction;
        // equal versions give 0 both ways.
        EXPECT_EQ(compareVersions(c.right, c.left), -c.expected) << c.right << " vs " << c.left;
    }
}

// Wraps the items in the XML head and the channel. The sparkle namespace has to be declared here,
// since the items use its prefix.
QByteArray feed(const std::string& items) {
    return QByteArray::fromStdString(
        R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
<channel><title>Talvora Assistant</title>)" +
        items + "</channel></rss>");
}

TEST(AppcastReaderTest, ReadsVersionsFromElementsOrEnclosureAttributes) {
    // The first item carries its version in elements, the second only in an enclosure attribute,
    // and the third has none.
    const auto items = AppcastReader::parse(feed(R"(
<item><title>Version 1.2</title>
  <sparkle:version>1.2.0</sparkle:version>
  <sparkle:shortVersionString>1.2</sparkle:shortVersionString>
  <link>https://example.com/download/1.2</link>
  <enclosure url="https://example.com/setup-1.2.exe" sparkle:os="windows" length="1"/>
</item>
<item><title>Version 1.10</title>
  <enclosure url="https://example.com/setup-1.10.exe" sparkle:version="1.10.0"/>
</item>
<item><title>No version</title><link>https://example.com/nothing</link></item>)"));

    // Two of the three items remain: the one without a version is dropped instead of spoiling the
    // whole feed.
    ASSERT_EQ(items.size(), 2u);
    // The link element wins over the enclosure's address, while the system is taken from the
    // enclosure.
    EXPECT_EQ(items[0], (AppcastItem{"Version 1.2", "1.2.0", "1.2", "https://example.com/download/1.2",
                                     "windows"}));
    // Gaps are filled from what is there: the display version repeats the version, the link comes
    // from the enclosure, and the system stays empty.
    EXPECT_EQ(items[1], (AppcastItem{"Version 1.10", "1.10.0", "1.10.0",
                                     "https://example.com/setup-1.10.exe", ""}));

    // An empty system fits any platform, so the second item competes for windows and wins as
    // 1.10.0 over 1.2.0.
    EXPECT_EQ(AppcastReader::newest(items, "windows")->version, "1.10.0");
    // The remaining item is marked for windows, so linux gets no result rather than an unsuitable
    // one.
    const auto linuxOnly = AppcastReader::newest({items[0]}, "linux");
    EXPECT_FALSE(linuxOnly.has_value());
}

TEST(AppcastReaderTest, RefusesWhatIsNotAReadableFeed) {
    // The HTML page is well-formed XML and fails for not being a feed. The cut at 150 bytes falls
    // inside the channel title, before the item begins. In the unclosed case the wrapper's closing
    // channel tag meets an item that is still open.
    const std::vector<std::pair<std::string, QByteArray>> cases = {
        {"empty", QByteArray()},
        {"not XML", QByteArray("{\"version\": \"2.0.0\"}")},
        {"HTML page", QByteArray("<html><body>Not found</body></html>")},
        {"cut short", feed("<item><sparkle:version>2.0.0</sparkle:version>").left(150)},
        {"unclosed item", feed("<item><sparkle:version>2.0.0</sparkle:version>")},
        {"no items", feed("")},
        {"no versions", feed("<item><title>x</title></item>")},
        {"rss without channel", QByteArray("<rss version=\"2.0\"></rss>")},
    };
    for (const auto& [name, document] : cases) {
        EXPECT_THROW(AppcastReader::parse(document), DecodingFailure) << name;
    }
}

// Serves the feed on 127.0.0.1 and counts the requests.
class FeedServer {
public:
    FeedServer() {
        // The handler reads body and status at each request, so a test can change them between two
        // checks. It captures this, so the server object must stay where it was built.
        _server.route("/update.xml", [this] {
            ++requests;
            return QHttpServerResponse("application/xml", body, status);
        });
        // Port 0 lets the system choose a free port, which url() then puts into the address.
        _port = _server.listen(QHostAddress::LocalHost, 0);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/update.xml"; }

    QByteArray body;
    QHttpServerResponse::StatusCode status = QHttpServerResponse::StatusCode::Ok;
    int requests = 0;

private:
    QHttpServer _server;
    quint16 _port = 0;
};

class FakeUpdateDialogs final : public IUpdateDialogs {
public:
    // Finishes without waiting: the offer is noted in shown and the answer prepared in acceptOffer
    // is returned at once.
    QCoro::Task<bool> offerUpdate(const AppcastItem& update, const std::string& current) override {
        shown.push_back("offer " + update.displayVersion + " over " + current);
        co_return acceptOffer;
    }
    void showUpToDate(const std::string& current) override { shown.push_back("up to date " + current); }
    void showCheckFailed() override { shown.push_back("failed"); }

    bool acceptOffer = true;
    std::vector<std::string> shown;
};

class FakeRepeatingTimer final : public IRepeatingTimer {
public:
    void start(std::chrono::seconds period, std::function<void()> tick) override {
        startedWith = period;
        _tick = std::move(tick);
    }
    // Plays one elapsed period. start() must have been called before, because calling an empty
    // std::function throws.
    void fire() { _tick(); }
    // Stays at zero as long as start() is not called, which lets a test prove that no timer was
    // set.
    std::chrono::seconds startedWith{0};

private:
    std::function<void()> _tick;
};

class UpdateServiceTest : public testing::Test {
protected:
    // The running version is 1.2.0 on linux, the base for the versions offered below. The service
    // takes over the timer, so the timer pointer is good only while the service lives.
    std::unique_ptr<UpdateService> makeService(const std::string& feedUrl) {
        auto madeTimer = std::make_unique<FakeRepeatingTimer>();
        timer = madeTimer.get();
        return std::make_unique<UpdateService>(UpdateService::Settings{feedUrl, "1.2.0", "linux"},
                                               dialogs, browser, std::move(madeTimer));
    }
    // Names no system in the item, so it also counts for the linux service under test.
    void offer(const std::string& version, const std::string& link) {
        server.body = feed("<item><sparkle:version>" + version + "</sparkle:version><link>" + link +
                           "</link></item>");
    }

    FeedServer server;
    std::shared_ptr<FakeUpdateDialogs> dialogs = std::make_shared<FakeUpdateDialogs>();
    std::shared_ptr<FakeUrlOpener> browser = std::make_shared<FakeUrlOpener>();
    FakeRepeatingTimer* timer = nullptr;
};

TEST_F(UpdateServiceTest, NewerVersionOffersItsDownloadPage) {
    offer("1.3.0", "https://example.com/download");
    auto service = makeService(server.url());
    test::await(service->getUpdate());
    EXPECT_EQ(dialogs->shown, (std::vector<std::string>{"offer 1.3.0 over 1.2.0"}));
    ASSERT_EQ(browser->opened().size(), 1);
    EXPECT_EQ(browser->opened()[0], QUrl("https://example.com/download"));
}

// Three versions with two checks each make six checks, but only the requested ones, with false,
// say anything: hence three entries.
TEST_F(UpdateServiceTest, EqualOrOlderVersionIsUpToDateAndSilentInTheBackground) {
    auto service = makeService(server.url());
    for (const std::string version : {"1.2.0", "1.2", "1.1.9"}) {
        offer(version, "https://example.com/download");
        test::await(service->getUpdate(true));
        test::await(service->getUpdate(false));
    }
    EXPECT_EQ(dialogs->shown, (std::vector<std::string>(3, "up to date 1.2.0")));
    EXPECT_TRUE(browser->opened().empty());
}

TEST_F(UpdateServiceTest, UnreadableFeedSaysSoOnRequestAndOnlyLogsInTheBackground) {
    auto service = makeService(server.url());
    // Ends in the middle of the version element, so a 9.0 that looks newer must not be offered
    // from a broken document.
    server.body = "<rss><channel><item><sparkle:version>9.0";
    test::LogCapture log;
    test::await(service->getUpdate(true));
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_TRUE(log.contains("Update check failed"));

    test::await(service->getUpdate());
    // The second failure is of another kind, an HTTP error status; the operator sees the same
    // message and the log tells them apart.
    server.status = QHttpServerResponse::StatusCode::NotFound;
    test::await(service->getUpdate());
    EXPECT_EQ(dialogs->shown, (std::vector<std::string>{"failed", "failed"}));
    EXPECT_TRUE(log.contains("HTTP 404"));
    // The log may name the status but not the address the feed was fetched from.
    EXPECT_FALSE(log.contains("127.0.0.1"));
}

TEST_F(UpdateServiceTest, UnreachableFeedFailsWithoutACrash) {
    // Listening and closing again yields a port that was free a moment ago, so the request should
    // find nobody there.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const auto port = closed.serverPort();
    closed.close();
    auto service = makeService("http://127.0.0.1:" + std::to_string(port) + "/update.xml");
    test::await(service->getUpdate());
    EXPECT_EQ(dialogs->shown, (std::vector<std::string>{"failed"}));
}

TEST_F(UpdateServiceTest, OnlyWebPagesAreOpened) {
    auto service = makeService(server.url());
    test::LogCapture log;
    // A local file, a script and a relative name without a scheme: each offer is accepted, yet the
    // link must be refused afterwards.
    for (const std::string link : {"file:///usr/bin/xterm", "javascript:alert(1)", "setup.exe"}) {
        offer("2.0.0", link);
        test::await(service->getUpdate());
    }
    // The link is judged after the offer, so the dialogs appear three times while the browser
    // stays unused.
    EXPECT_EQ(dialogs->shown.size(), 3u);
    EXPECT_TRUE(browser->opened().empty());
    EXPECT_TRUE(log.contains("not a web address"));
}

TEST_F(UpdateServiceTest, DeclinedVersionIsNotOfferedAgainInTheBackground) {
    offer("1.3.0", "https://example.com/download");
    auto service = makeService(server.url());
    // The refusal is remembered for the version: the second background check finds the same 1.3.0
    // and stays quiet.
    dialogs->acceptOffer = false;
    test::await(service->getUpdate(true));
    test::await(service->getUpdate(true));
    EXPECT_EQ(dialogs->shown.size(), 1u);
    // A check the operator asks for ignores the earlier refusal and offers 1.3.0 again.
    test::await(service->getUpdate(false));
    EXPECT_EQ(dialogs->shown.size(), 2u);

    // The refusal applies to 1.3.0 alone, so the newer 1.4.0 is offered even in the background.
    offer("1.4.0", "https://example.com/download");
    test::await(service->getUpdate(true));
    EXPECT_EQ(dialogs->shown.back(), "offer 1.4.0 over 1.2.0");
    EXPECT_TRUE(browser->opened().empty());
}

TEST_F(UpdateServiceTest, InitChecksAtOnceAndThenEveryHour) {
    offer("1.2.0", "https://example.com/download");
    auto service = makeService(server.url());
    test::await(service->init());
    EXPECT_EQ(timer->startedWith, std::chrono::seconds(3600));
    // The first request is waited for, since it need not have reached the server when init()
    // returns.
    ASSERT_TRUE(test::spinUntil([&] { return server.requests == 1; }));

    // Two elapsed periods add two requests to the first one, which makes three.
    timer->fire();
    timer->fire();
    ASSERT_TRUE(test::spinUntil([&] { return server.requests == 3; }));
    test::drainEvents();
    // The feed offers the running version and these are background checks, so no dialog may
    // appear.
    EXPECT_TRUE(dialogs->shown.empty());
    // Every check done with its answer (a reply goes once its check is), before the test ends.
    ASSERT_TRUE(test::spinUntil([&] { return service->findChildren<QNetworkReply*>().isEmpty(); }));
}

TEST_F(UpdateServiceTest, FeedThatIsNotAWebAddressTurnsChecksOffWithoutStoppingTheStart) {
    auto service = makeService("file:///etc/update.xml");
    test::LogCapture log;
    EXPECT_NO_THROW(test::await(service->init()));
    // Zero is the fake timer's initial value: start() was never called, so no later check can come
    // either.
    EXPECT_EQ(timer->startedWith, std::chrono::seconds(0));
    EXPECT_TRUE(log.contains("Update checks are off"));
}

// The stand-in service's own feed, read the way the assistant reads it.
TEST(UpdateServiceDevServerTest, ReadsTheStandInServicesFeed) {
    // The server is told which version to announce, so the expected offer does not depend on its
    // own default.
    test::DevServerProcess server({"--appcast-version", "9.1.0"});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    const auto dialogs = std::make_shared<FakeUpdateDialogs>();
    const auto browser = std::make_shared<FakeUrlOpener>();
    const BuildSettings build = server.buildSettings();
    // The feed address comes from the server's settings, and 1.0.0 lies below the announced 9.1.0,
    // so an offer has to follow.
    UpdateService service(UpdateService::Settings{build.updateFeedUrl, "1.0.0", "linux"}, dialogs,
                          browser, std::make_unique<FakeRepeatingTimer>());
    test::await(service.getUpdate());
    EXPECT_EQ(dialogs->shown, (std::vector<std::string>{"offer 9.1.0 over 1.0.0"}));
    ASSERT_EQ(browser->opened().size(), 1);
    EXPECT_EQ(browser->opened()[0], QUrl(server.webCabinetUrl() + "/download"));
}

}  // namespace
}  // namespace talvora
