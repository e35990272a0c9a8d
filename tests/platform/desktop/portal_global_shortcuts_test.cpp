/*
 * Tests the global shortcuts client over real D-Bus messages, with a private dbus-daemon between
 * two connections: a fake portal on one, the client on the other. Binding takes two calls,
 * CreateSession and then BindShortcuts. Each is answered at once with a request path, and its
 * result follows as a Response signal on that path. Key presses come back as Activated signals.
 * The daemon is shared by the suite, while the connections are made anew for each test.
 */
#include "platform/desktop/portal_global_shortcuts.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <optional>

#include "test_support.h"

namespace talvora {
namespace {

using namespace std::chrono_literals;

// The desktop's side: a small GlobalShortcuts portal on a private session bus.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)
public:
    // Decides only how BindShortcuts ends; creating the session succeeds in each case. With
    // silence the call still returns its request path, but no Response follows.
    enum class Answer { grant, decline, silence };

    FakePortal(QDBusConnection bus, Answer answer) : _bus(std::move(bus)), _answer(answer) {}
    uint version() const { return 1; }

    // What the client last asked for in a valid session, kept even if the request is then declined
    // or left unanswered.
    PortalShortcutList bound;
    // Empty until CreateSession has been called; a press can only name the right session after
    // that.
    QString session;

    // The operator presses the shortcut.
    void press(const QString& inSession, const QString& id) {
        auto signal = QDBusMessage::createSignal(PortalGlobalShortcuts::kPath,
                                                 PortalGlobalShortcuts::kInterface, "Activated");
        // The argument types must match the portal's signal: object path, string, 64-bit unsigned
        // and a map. A plain QString as the first argument would be sent as a string, not as an
        // object path.
        signal << QVariant::fromValue(QDBusObjectPath(inSession)) << id << qulonglong(42)
               << QVariantMap();
        _bus.send(signal);
    }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& message) {
        // Built from the caller's bus name and its token: sender :1.42 with token abc gives a path
        // ending in session/1_42/abc.
        session = "/org/freedesktop/portal/desktop/session/" + _sender(message) + "/" +
                  options.value("session_handle_token").toString();
        return _respond(message, options, 0, {{"session_handle", session}});
    }
    // The list type is written with its namespace because moc records the parameter type as
    // spelled, and Qt D-Bus looks the registered type up by that name.
    QDBusObjectPath BindShortcuts(const QDBusObjectPath& inSession,
                                  const talvora::PortalShortcutList& shortcuts, const QString&,
                                  const QVariantMap& options, const QDBusMessage& message) {
        // A session this portal did not create gets code 2, an error other than the user's
        // refusal, and leaves bound untouched.
        if (inSession.path() != session) return _respond(message, options, 2, {});
        bound = shortcuts;
        if (_answer == Answer::silence) return QDBusObjectPath(_requestPath(message, options));
        // Code 0 is success; code 1 means the user cancelled.
        return _respond(message, options, _answer == Answer::grant ? 0 : 1, {});
    }

private:
    // Turns a unique bus name into a path element: ":1.42" loses its colon and becomes "1_42",
    // since a dot is not allowed in an object path.
    static QString _sender(const QDBusMessage& message) {
        return message.service().mid(1).replace('.', '_');
    }
    static QString _requestPath(const QDBusMessage& message, const QVariantMap& options) {
        return "/org/freedesktop/portal/desktop/request/" + _sender(message) + "/" +
               options.value("handle_token").toString();
    }
    // Answers the call with the request's path, then the request answers on its own.
    QDBusObjectPath _respond(const QDBusMessage& message, const QVariantMap& options, uint code,
                             QVariantMap results) {
        const QString path = _requestPath(message, options);
        // The method reply leaves only after the slot has returned, so a signal sent right here
        // would overtake it. Path, code and results are captured by value because the locals are
        // gone when the timer fires; with this as context, the timer is dropped if the portal is
        // destroyed first.
        QTimer::singleShot(0, this, [this, path, code, results] {
            auto response =
                QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response");
            response << code << results;
            _bus.send(response);
        });
        return QDBusObjectPath(path);
    }

    QDBusConnection _bus;
    Answer _answer;
};

// A portal service that offers other interfaces but no global shortcuts.
class PortalWithoutShortcuts : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public slots:
    uint ReadAll() { return 0; }
};

class PortalTest : public testing::Test {
protected:
    // Without dbus-daemon, or if it prints nothing in time, address stays empty and SetUp skips
    // each test. --nofork keeps the daemon as the direct child, so that kill reaches it, and its
    // first output line is the address.
    static void SetUpTestSuite() {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) return;
        daemon = new QProcess;
        daemon->start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (daemon->waitForReadyRead(10000))
            address = QString::fromUtf8(daemon->readLine()).trimmed();
    }
    static void TearDownTestSuite() {
        if (!daemon) return;
        daemon->kill();
        daemon->waitForFinished();
        delete daemon;
        daemon = nullptr;
    }

    void SetUp() override {
        if (address.isEmpty()) GTEST_SKIP() << "no dbus-daemon for a private session bus";
        PortalGlobalShortcuts::registerTypes();
        // Qt keeps connections by name for the whole process and returns the existing one for a
        // known name; the counter gives each test new ones.
        const QString suffix = QString::number(++connections);
        desktop = QDBusConnection::connectToBus(address, "desktop" + suffix);
        assistant = QDBusConnection::connectToBus(address, "assistant" + suffix);
        ASSERT_TRUE(desktop.isConnected() && assistant.isConnected());
    }
    void TearDown() override {
        // TearDown also runs after a skip in SetUp, when there is no connection to clean up.
        if (address.isEmpty()) return;
        // Frees the name, so that a later test can start with no portal on the bus.
        desktop.unregisterService(PortalGlobalShortcuts::kService);
        QDBusConnection::disconnectFromBus(desktop.name());
        QDBusConnection::disconnectFromBus(assistant.name());
    }

    template <typename Portal>
    void offer(Portal& portal) {
        // The object comes before the service name: a client that sees the name must already find
        // the object behind it.
        ASSERT_TRUE(desktop.registerObject(
            PortalGlobalShortcuts::kPath, &portal,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(desktop.registerService(PortalGlobalShortcuts::kService));
    }

    // Binds and waits for the outcome.
    std::optional<IShortcutPortal::Outcome> bind(PortalGlobalShortcuts& client) {
        // The outcome arrives through a callback while events are handled. If none comes in time,
        // the result is empty and matches no expected outcome.
        client.bind(
            {"show", "Show the assistant", "SHIFT+space"},
            [this](IShortcutPortal::Outcome got, const std::string& why) {
                outcome = got;
                reason = why;
            },
            [this] { ++presses; });
        test::spinUntil([&] { return outcome.has_value(); }, 10000);
        return outcome;
    }

    static inline QProcess* daemon = nullptr;
    static inline QString address;
    static inline int connections = 0;
    QDBusConnection desktop{QString()};
    QDBusConnection assistant{QString()};
    std::optional<IShortcutPortal::Outcome> outcome;
    std::string reason;
    int presses = 0;
};

TEST_F(PortalTest, GrantedShortcutShowsOnEachPressOfItsOwn) {
    FakePortal portal(desktop, FakePortal::Answer::grant);
    offer(portal);
    PortalGlobalShortcuts client(assistant);
    EXPECT_EQ(bind(client), IShortcutPortal::Outcome::granted) << reason;

    ASSERT_EQ(portal.bound.size(), 1);
    EXPECT_EQ(portal.bound.front().id, "show");
    EXPECT_EQ(portal.bound.front().properties.value("preferred_trigger").toString(), "SHIFT+space");
    EXPECT_EQ(portal.bound.front().properties.value("description").toString(),
              "Show the assistant");

    portal.press(portal.session, "show");
    ASSERT_TRUE(test::spinUntil([&] { return presses == 1; }));
    // Another program's shortcut, or another session's, is not ours.
    portal.press(portal.session, "other");
    portal.press("/org/freedesktop/portal/desktop/session/x/y", "show");
    // Signals from one connection arrive in order, so when this press is counted the two foreign
    // ones have been dealt with. Had either been accepted, the count would pass 2.
    portal.press(portal.session, "show");
    ASSERT_TRUE(test::spinUntil([&] { return presses == 2; }));
    test::drainEvents();
    EXPECT_EQ(presses, 2);
}

TEST_F(PortalTest, DeclinedInTheDesktopsDialogIsRefused) {
    FakePortal portal(desktop, FakePortal::Answer::decline);
    offer(portal);
    PortalGlobalShortcuts client(assistant);
    EXPECT_EQ(bind(client), IShortcutPortal::Outcome::refused);
    EXPECT_NE(reason.find("declined"), std::string::npos) << reason;
    // The session exists although the shortcut was declined, so this signal names a real session
    // and must still be ignored.
    portal.press(portal.session, "show");
    test::drainEvents();
    EXPECT_EQ(presses, 0);
}

TEST_F(PortalTest, APortalWithoutGlobalShortcutsOrNoPortalAtAllIsUnavailable) {
    {
        // No one owns the portal's name yet. The block ends this client before the second one is
        // made on the same connection.
        PortalGlobalShortcuts client(assistant);
        EXPECT_EQ(bind(client), IShortcutPortal::Outcome::unavailable);
    }
    // Otherwise bind would find the first outcome still set and return without waiting for the
    // second client.
    outcome.reset();
    PortalWithoutShortcuts portal;
    offer(portal);
    PortalGlobalShortcuts client(assistant);
    EXPECT_EQ(bind(client), IShortcutPortal::Outcome::unavailable);
    EXPECT_NE(reason.find("no global shortcuts"), std::string::npos) << reason;
}

TEST_F(PortalTest, NoAnswerWithinTheLimitIsUnavailable) {
    FakePortal portal(desktop, FakePortal::Answer::silence);
    offer(portal);
    // Far below the ten seconds bind waits, so it is the client's own limit that ends the wait.
    PortalGlobalShortcuts client(assistant, 300ms);
    EXPECT_EQ(bind(client), IShortcutPortal::Outcome::unavailable);
    EXPECT_NE(reason.find("did not answer"), std::string::npos) << reason;
}

}  // namespace
}  // namespace talvora

#include "portal_global_shortcuts_test.moc"
