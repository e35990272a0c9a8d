/*
 * Exercises the hand-over from a later start of the program to the instance already running: a
 * lock with one holder at a time, a server that takes commands over a local socket, and a client
 * that sends one and reports an outcome. Each test has its own temporary folder, from which the
 * names of the lock and the socket are made, so tests do not meet. Server and client live in the
 * same process, so the tests wait by spinning the event loop and not by blocking.
 */
#include "app/startup/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFileInfo>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>
#include <vector>

#include "test_support.h"

namespace talvora {
namespace {

using namespace std::chrono_literals;

class SingleInstanceTest : public testing::Test {
protected:
    // Must stay declared before address, whose initializer reads its path: members are initialized
    // in the order of declaration.
    QTemporaryDir runtime;
    InstanceAddress address = InstanceAddress::forBoxes(runtime.path(), "/home/ana/Documents");
    std::vector<InstanceCommand> carriedOut;

    // The callback writes to carriedOut through this, so the server must go before the fixture
    // does, as a local of the test body will.
    std::unique_ptr<InstanceServer> makeServer() {
        return std::make_unique<InstanceServer>(
            [this](InstanceCommand command) { carriedOut.push_back(command); });
    }

    // Sends and waits for the outcome.
    std::optional<InstanceClient::Outcome> send(InstanceCommand command,
                                                std::chrono::milliseconds limit = 2s) {
        InstanceClient client(limit);
        std::optional<InstanceClient::Outcome> outcome;
        // Connected before the sending, so that an outcome reported at once is not missed.
        QObject::connect(&client, &InstanceClient::finished,
                         [&outcome](InstanceClient::Outcome got) { outcome = got; });
        client.send(address, command);
        // If this wait runs out, the empty optional is returned and fails the comparison with
        // whichever outcome the test expects.
        test::spinUntil([&] { return outcome.has_value(); }, 10000);
        return outcome;
    }
};

TEST_F(SingleInstanceTest, AddressIsPrivateToTheRuntimeFolderAndTheBoxes) {
    EXPECT_EQ(QFileInfo(address.serverName).absolutePath(),
              QFileInfo(runtime.path()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(address.lockPath).absolutePath(),
              QFileInfo(runtime.path()).absoluteFilePath());
    // Two home folders side by side never meet; the same folder written another way does.
    EXPECT_NE(InstanceAddress::forBoxes(runtime.path(), "/home/bea/Documents").serverName,
              address.serverName);
    EXPECT_EQ(InstanceAddress::forBoxes(runtime.path(), "/home/ana/./Documents/").serverName,
              address.serverName);
    EXPECT_NE(
        InstanceAddress::forBoxes(runtime.path() + "/other", "/home/ana/Documents").serverName,
        address.serverName);
}

TEST_F(SingleInstanceTest, LockIsHeldByOneHolderUntilItGoes) {
    auto first = InstanceLock::tryAcquire(address);
    ASSERT_TRUE(first.has_value());
    // A lock already held is an ordinary answer, an empty optional; having no place to keep the
    // lock throws, as checked below.
    EXPECT_FALSE(InstanceLock::tryAcquire(address).has_value());
    // Destroying the holder's object is what releases the lock.
    first.reset();
    EXPECT_TRUE(InstanceLock::tryAcquire(address).has_value());

    // Without a runtime folder to keep it in there is no lock to take, and the caller is told.
    EXPECT_THROW(InstanceLock::tryAcquire(InstanceAddress::forBoxes("", "/home/ana/Documents")),
                 std::exception);
    EXPECT_THROW(InstanceLock::tryAcquire(
                     InstanceAddress::forBoxes(runtime.path() + "/missing", "/home/ana/Documents")),
                 std::exception);
}

TEST_F(SingleInstanceTest, ServerCarriesOutEachCommandAndAnswers) {
    auto server = makeServer();
    ASSERT_TRUE(server->listen(address));
    const std::vector<InstanceCommand> commands{InstanceCommand::start, InstanceCommand::show,
                                                InstanceCommand::toggle, InstanceCommand::toggle,
                                                InstanceCommand::hide};
    for (const auto command : commands) {
        // Each command is answered before the next is sent, so carriedOut must match in order, and
        // the two toggles in a row must both be there.
        EXPECT_EQ(send(command), InstanceClient::Outcome::answered) << commandName(command);
    }
    EXPECT_EQ(carriedOut, commands);
}

TEST_F(SingleInstanceTest, QuitIsAnsweredAndTheCallerWaitsForTheEnd) {
    auto server = makeServer();
    ASSERT_TRUE(server->listen(address));
    // The client is used directly because send() would wait for the outcome, which for quit comes
    // only once the server is gone.
    InstanceClient client;
    std::optional<InstanceClient::Outcome> outcome;
    QObject::connect(&client, &InstanceClient::finished,
                     [&outcome](InstanceClient::Outcome got) { outcome = got; });
    client.send(address, InstanceCommand::quit);
    ASSERT_TRUE(test::spinUntil([&] { return !carriedOut.empty(); }));
    EXPECT_EQ(carriedOut, std::vector<InstanceCommand>{InstanceCommand::quit});
    // Gives an answer sent too early the chance to arrive, so the check below does not pass just
    // because events were still pending.
    test::drainEvents();
    EXPECT_FALSE(outcome.has_value()) << "the caller returned while the instance still runs";

    server.reset();  // the process ends
    ASSERT_TRUE(test::spinUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome, InstanceClient::Outcome::answered);
}

TEST_F(SingleInstanceTest, SocketLeftByACrashIsReplaced) {
    // What a killed instance leaves: a socket file that nobody listens on.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un name{};
    name.sun_family = AF_UNIX;
    const QByteArray path = address.serverName.toLocal8Bit();
    // Strictly less, so that at least one of the zeros from name{} stays behind the path and ends
    // it.
    ASSERT_LT(path.size(), static_cast<qsizetype>(sizeof name.sun_path));
    std::copy(path.begin(), path.end(), name.sun_path);
    // bind() creates the socket file and close() does not remove it. As listen() was never called
    // on it, a connection to it is refused.
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&name), sizeof name), 0);
    ::close(stale);
    ASSERT_TRUE(QFileInfo::exists(address.serverName));

    auto server = makeServer();
    // Binding to a path that already exists fails, so a successful listen() means the leftover
    // file was cleared away first.
    ASSERT_TRUE(server->listen(address));
    EXPECT_EQ(send(InstanceCommand::show), InstanceClient::Outcome::answered);
    EXPECT_EQ(carriedOut, std::vector<InstanceCommand>{InstanceCommand::show});
}

TEST_F(SingleInstanceTest, AnInstanceThatIsStillStartingIsWaitedFor) {
    auto server = makeServer();
    // Fires while send() below spins the event loop, so the client begins with no socket to reach.
    // Its limit of 5 s has to outlast these 300 ms.
    QTimer::singleShot(300ms, [&] { server->listen(address); });
    EXPECT_EQ(send(InstanceCommand::toggle, 5s), InstanceClient::Outcome::answered);
    EXPECT_EQ(carriedOut, std::vector<InstanceCommand>{InstanceCommand::toggle});
}

TEST_F(SingleInstanceTest, SilenceWithinTheLimitIsNoAnswer) {
    // Nobody there at all, then someone who takes the connection and never answers (a stopped
    // or hung instance).
    EXPECT_EQ(send(InstanceCommand::show, 300ms), InstanceClient::Outcome::noAnswer);
    QLocalServer hung;
    ASSERT_TRUE(hung.listen(address.serverName));
    // The connection itself succeeds because the socket listens, but nothing here reads or
    // replies, so the client's own limit ends the wait.
    EXPECT_EQ(send(InstanceCommand::show, 300ms), InstanceClient::Outcome::noAnswer);
    EXPECT_TRUE(carriedOut.empty());
}

TEST_F(SingleInstanceTest, ACallerThatSaysNothingIsDropped) {
    // The second argument is how long a connected caller may stay silent. makeServer() leaves it
    // at its default, so the server is built by hand here.
    InstanceServer server([this](InstanceCommand command) { carriedOut.push_back(command); },
                          100ms);
    ASSERT_TRUE(server.listen(address));
    QLocalSocket silent;
    silent.connectToServer(address.serverName);
    // The connected state must be seen first: a new socket starts out unconnected, and the next
    // wait would otherwise be met at once.
    ASSERT_TRUE(test::spinUntil([&] { return silent.state() == QLocalSocket::ConnectedState; }));
    EXPECT_TRUE(test::spinUntil([&] { return silent.state() == QLocalSocket::UnconnectedState; }));
    // The server still serves the next caller.
    EXPECT_EQ(send(InstanceCommand::hide), InstanceClient::Outcome::answered);
}

}  // namespace
}  // namespace talvora
