/*
 * Runs Node scripts built on the pusher-js and pusher packages against a development server and
 * checks what they report. Each test starts its own server with options that suit it, then calls
 * runPeer, which hands the server's address, keys and login to the script through environment
 * variables. The script answers with a JSON object on its output, which the test compares with the
 * expected values. Without Node or the packages the tests are skipped, not failed.
 */
#include "devserver_process.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

using talvora::test::DevServerProcess;
using nlohmann::json;

namespace {

// The macro must expand to a string literal, since QStringLiteral builds its text at compile time.
QString interopDir() { return QStringLiteral(TALVORA_INTEROP_DIR); }

// Why the peers cannot run here, or an empty text when they can.
QString missingPeers() {
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()) return QStringLiteral("node is not installed");
    for (const char* package : {"pusher-js", "pusher"}) {
        if (!QFileInfo::exists(interopDir() + "/node_modules/" + package + "/package.json"))
            return QStringLiteral("run `npm ci` in tests/interop first (") + package + " is missing)";
    }
    return {};
}

// The result is the last output line that holds a JSON object, or an empty object when there is
// none. The output is standard output followed by standard error, for use in failure messages.
struct PeerRun {
    json result;  // the script's last output line, parsed
    QString output;
};

PeerRun runPeer(const QString& script, const DevServerProcess& server, const std::map<QString, QString>& extra) {
    QProcess node;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TALVORA_API", server.apiBaseUrl());
    environment.insert("TALVORA_WS_PORT", QString::number(server.wsPort()));
    environment.insert("TALVORA_APP_KEY", server.appKey());
    environment.insert("TALVORA_EMAIL", server.demoEmail());
    environment.insert("TALVORA_PASSWORD", server.demoPassword());
    // The extra variables go in last, so they replace inherited or earlier ones of the same name.
    for (const auto& [name, value] : extra) environment.insert(name, value);
    node.setProcessEnvironment(environment);
    node.setWorkingDirectory(interopDir());
    node.start(QStandardPaths::findExecutable("node"), {interopDir() + "/" + script});
    // A script that does not end within the limit is killed and given up to 3 s to exit, so that
    // its output so far can still be read. A script that fails to start also counts as not running
    // and ends the wait.
    const bool finished =
        talvora::test::spinUntil([&] { return node.state() == QProcess::NotRunning; }, 30000);
    if (!finished) {
        node.kill();
        node.waitForFinished(3000);
    }
    PeerRun run;
    run.output = QString::fromUtf8(node.readAllStandardOutput()) + QString::fromUtf8(node.readAllStandardError());
    const QStringList lines = run.output.split('\n', Qt::SkipEmptyParts);
    // The search goes backwards because log lines or error output may follow the result. With
    // exceptions turned off, parse yields a discarded value for plain text, and the loop moves on
    // to the line before.
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        run.result = json::parse(it->toStdString(), nullptr, false);
        if (run.result.is_object()) break;
    }
    // An empty object lets the tests call value("ok", false) and get false, where a value of
    // another type would make that call throw.
    if (!run.result.is_object()) run.result = json::object();
    return run;
}

class PusherInterop : public ::testing::Test {
protected:
    void SetUp() override {
        const QString missing = missingPeers();
        if (!missing.isEmpty()) GTEST_SKIP() << missing.toStdString();
    }

    // The result is taken by value because operator[] on a non-const json adds a missing member as
    // null. The comparisons then fail with a readable message.
    static void expectEventAndRefusal(json result) {
        // pusher-js hands over the event data already parsed from its JSON text.
        const json element = result["event"]["payload"]["data"][0];
        EXPECT_EQ(element["type"], "edit");
        EXPECT_EQ(element["quickResponse"], result["edited"]);
        EXPECT_EQ(element["quickResponse"]["name"], "Price list (interop)");
        EXPECT_EQ(result["event"]["payload"]["meta"]["type"], "quickResponse");
        EXPECT_EQ(result["refusalStatus"], 403) << "another operator's channel is refused";
    }
};

TEST_F(PusherInterop, PusherJsThroughTheAuthEndpointWhileTheClientPings) {
    // The server announces 1 s, so pusher-js pings after one silent second and expects a pong
    // within 2 s; a missing pong would make it reconnect under a new socket id.
    DevServerProcess server({"--activity-timeout", "1", "--ping-interval", "60"});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    // The hold outlasts the 1 s of silence plus the 2 s wait for a pong, 3 s in all, so a
    // reconnect would show as a changed socket id. The server's own ping interval of 60 s keeps
    // its pings out of this test.
    const PeerRun run = runPeer("pusher_js_client.js", server, {{"TALVORA_HOLD_MS", "3500"}});
    ASSERT_EQ(run.result.value("ok", false), true) << run.output.toStdString();
    expectEventAndRefusal(run.result);
    EXPECT_EQ(run.result["socketIdAfterHold"], run.result["socketId"]);
    EXPECT_EQ(run.result["stateAfterHold"], "connected");
}

TEST_F(PusherInterop, PusherJsWithACustomAuthorizerAnswersServerPings) {
    // Now the server pings after one silent second and closes the socket when no pong follows.
    DevServerProcess server({"--activity-timeout", "60", "--ping-interval", "1", "--pong-timeout", "1"});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    // Silence of 1 s and a pong timeout of 1 s make 2 s, well within the 3.5 s hold. The announced
    // activity timeout of 60 s keeps the client from pinging first.
    const PeerRun run = runPeer("pusher_js_client.js", server, {{"TALVORA_HOLD_MS", "3500"}, {"TALVORA_AUTH_MODE", "custom"}});
    ASSERT_EQ(run.result.value("ok", false), true) << run.output.toStdString();
    expectEventAndRefusal(run.result);
    EXPECT_EQ(run.result["socketIdAfterHold"], run.result["socketId"]);
    talvora::test::drainEvents();
    const std::string socketId = run.result["socketId"];
    // An unchanged socket id shows only that the connection lasted. The server's line for this
    // very socket shows that a pong was received.
    EXPECT_TRUE(server.output().contains(QString::fromStdString("socket " + socketId + " answered the ping")))
        << server.output().toStdString();
}

TEST_F(PusherInterop, ServerSdkTriggersThroughTheHttpApi) {
    DevServerProcess server({"--app-id", "4242", "--app-secret", "interop-secret"});
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    // The script must sign with the id and secret the server was started with. It also reports the
    // status of a request with a wrong secret, which must be 401.
    const PeerRun run = runPeer("pusher_trigger.js", server,
                                {{"TALVORA_APP_ID", "4242"}, {"TALVORA_APP_SECRET", server.appSecret()}});
    ASSERT_EQ(run.result.value("ok", false), true) << run.output.toStdString();
    EXPECT_EQ(run.result["triggerStatus"], 200);
    EXPECT_EQ(run.result["event"]["text"], "Olá, мир");
    EXPECT_EQ(run.result["wrongSecretStatus"], 401);
}

}  // namespace
