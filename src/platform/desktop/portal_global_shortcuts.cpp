/*
 * Asks the XDG desktop portal for one global shortcut in a chain of asynchronous D-Bus calls:
 * bind() probes the interface, _createSession() opens a session and _bindShortcut() binds in it.
 * The last two go through _request(), which parks the next step in _answer until _onResponse()
 * runs it. Failures, the time limit and the final success end in _finish(), which reports once.
 * The steps run one after another and share _requestPath, _answer and _deadline. After a grant,
 * _onActivated() passes the presses on.
 */
#include "platform/desktop/portal_global_shortcuts.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QRandomGenerator>

namespace talvora {
namespace {

constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

QString text(const std::string& value) { return QString::fromStdString(value); }

}  // namespace

// The field order is the wire format, s then a{sv} inside one structure, and the reading operator
// below must keep to it.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

void PortalGlobalShortcuts::registerTypes() {
    // The static initializer runs once per process, however many objects are built. Without the
    // registration Qt cannot marshal the shortcut list that _bindShortcut() wraps in a QVariant.
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<PortalShortcutList>();
        return true;
    }();
    (void)registered;
}

PortalGlobalShortcuts::PortalGlobalShortcuts(QDBusConnection bus,
                                             std::chrono::milliseconds answerLimit)
    : _bus(std::move(bus)), _answerLimit(answerLimit) {
    registerTypes();
    // The probe and each _request() restart this timer, so the limit holds per step: with the
    // default two minutes, three slow steps can take nearly six minutes together.
    _deadline.setSingleShot(true);
    connect(&_deadline, &QTimer::timeout, this,
            [this] { _finish(Outcome::unavailable, "the desktop portal did not answer"); });
}

PortalGlobalShortcuts::~PortalGlobalShortcuts() {
    _stopListening();
    // _session is set just before Activated is connected, so an empty one means there is nothing
    // to disconnect.
    if (!_session.isEmpty()) {
        _bus.disconnect(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                        QStringLiteral("Activated"), this,
                        SLOT(_onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    }
}

void PortalGlobalShortcuts::bind(const Shortcut& shortcut, Finished finished, Activated activated) {
    _shortcut = shortcut;
    _finished = std::move(finished);
    _activated = std::move(activated);
    if (!_bus.isConnected()) {
        // Queued so that the callback still runs later from the event loop, as the interface
        // promises, and not inside bind().
        QMetaObject::invokeMethod(
            this, [this] { _finish(Outcome::unavailable, "no D-Bus session bus"); },
            Qt::QueuedConnection);
        return;
    }
    // A program outside a sandbox tells the portal who it is first; older portals do not know
    // this call, which is fine.
    auto registration = QDBusMessage::createMethodCall(
        QLatin1String(kService), QLatin1String(kPath),
        QStringLiteral("org.freedesktop.host.portal.Registry"), QStringLiteral("Register"));
    registration << QString::fromLatin1(kAppId) << QVariantMap();
    _bus.call(registration, QDBus::NoBlock);

    auto probe = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                QStringLiteral("org.freedesktop.DBus.Properties"),
                                                QStringLiteral("Get"));
    // What counts is whether the property can be read; the version number itself is not looked at.
    probe << QString::fromLatin1(kInterface) << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(_bus.asyncCall(probe), this);
    _deadline.start(_answerLimit);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *call;
                if (reply.isError()) {
                    _finish(Outcome::unavailable, "the desktop portal has no global shortcuts (" +
                                                      reply.error().message().toStdString() + ")");
                    return;
                }
                _createSession();
            });
}

void PortalGlobalShortcuts::_createSession() {
    const QString token =
        QStringLiteral("talvora_session_%1").arg(QRandomGenerator::global()->generate());
    _request(QStringLiteral("CreateSession"), {}, {{QStringLiteral("session_handle_token"), token}},
             [this](uint code, const QVariantMap& results) {
                 // Portal responses use 0 for success; any other code ends the binding here.
                 if (code != 0) {
                     _finish(Outcome::refused, "the desktop refused a shortcut session");
                     return;
                 }
                 const QVariant handle = results.value(QStringLiteral("session_handle"));
                 // An object path in the portal's documentation, a string in older portals.
                 const QString session = handle.canConvert<QDBusObjectPath>()
                                             ? handle.value<QDBusObjectPath>().path()
                                             : handle.toString();
                 if (session.isEmpty()) {
                     _finish(Outcome::unavailable, "the desktop portal gave no session");
                     return;
                 }
                 _bindShortcut(session);
             });
}

void PortalGlobalShortcuts::_bindShortcut(const QString& session) {
    // Stored before connecting, because _onActivated() compares the session path of each signal
    // with it.
    _session = session;
    // Listened to before binding: the first press may come at once.
    _bus.connect(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                 QStringLiteral("Activated"), this,
                 SLOT(_onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    const PortalShortcutList shortcuts{
        {text(_shortcut.id),
         {{QStringLiteral("description"), text(_shortcut.description)},
          {QStringLiteral("preferred_trigger"), text(_shortcut.preferredTrigger)}}}};
    _request(
        QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(shortcuts), QString()},
        {}, [this](uint code, const QVariantMap&) {
            // Code 1 means that the operator cancelled; other non-zero codes mean that the request
            // ended in some other way.
            if (code != 0) {
                _finish(Outcome::refused, code == 1
                                              ? "the shortcut was declined in the desktop's dialog"
                                              : "the desktop refused the shortcut");
                return;
            }
            _finish(Outcome::granted, {});
        });
}

void PortalGlobalShortcuts::_request(const QString& method, QList<QVariant> arguments,
                                     QVariantMap options, Answer answer) {
    _stopListening();
    // The counter keeps this object's tokens distinct, and the random part sets them apart from
    // those of other objects on the same connection.
    const QString token =
        QStringLiteral("talvora%1_%2").arg(++_tokens).arg(QRandomGenerator::global()->generate());
    options.insert(QStringLiteral("handle_token"), token);
    // The portal builds the path from the caller's unique bus name, without its colon and with
    // dots as underscores: ":1.42" and the token "talvora1_7" give a path ending in
    // request/1_42/talvora1_7.
    QString sender = _bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    _requestPath =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    _answer = std::move(answer);
    _bus.connect(QLatin1String(kService), _requestPath, QLatin1String(kRequestInterface),
                 QStringLiteral("Response"), this, SLOT(_onResponse(uint, QVariantMap)));

    auto call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                               QLatin1String(kInterface), method);
    // The options go last, after the method's own arguments, and carry the token that the path was
    // built from.
    arguments << options;
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(_bus.asyncCall(call), this);
    _deadline.start(_answerLimit);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher* pending) {
                pending->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *pending;
                // A good reply only acknowledges the call; the outcome itself comes through
                // Response.
                if (reply.isError()) {
                    _finish(Outcome::unavailable, method.toStdString() + " failed: " +
                                                      reply.error().message().toStdString());
                    return;
                }
                // A portal older than the predictable request paths answers on the path it returns.
                const QString path = reply.value().path();
                if (!_done && !path.isEmpty() && path != _requestPath) {
                    _bus.disconnect(QLatin1String(kService), _requestPath,
                                    QLatin1String(kRequestInterface), QStringLiteral("Response"),
                                    this, SLOT(_onResponse(uint, QVariantMap)));
                    _requestPath = path;
                    _bus.connect(QLatin1String(kService), _requestPath,
                                 QLatin1String(kRequestInterface), QStringLiteral("Response"), this,
                                 SLOT(_onResponse(uint, QVariantMap)));
                }
            });
}

void PortalGlobalShortcuts::_onResponse(uint code, const QVariantMap& results) {
    if (_done || !_answer) return;
    // Taken out and unsubscribed before the call, since the answer may start the next _request(),
    // which fills _answer and _requestPath again. Cleaning up afterwards would drop that new
    // request.
    Answer answer = std::exchange(_answer, {});
    _stopListening();
    answer(code, results);
}

void PortalGlobalShortcuts::_onActivated(const QDBusObjectPath& session, const QString& id,
                                         qulonglong, const QVariantMap&) {
    // Presses are matched by session and id, since the signal comes from an object that the portal
    // shares among sessions. _activated is empty after a refusal or failure, so a late signal does
    // nothing.
    if (session.path() != _session || id != text(_shortcut.id) || !_activated) return;
    _activated();
}

void PortalGlobalShortcuts::_stopListening() {
    // An empty path means no subscription, so a repeated call does nothing.
    if (_requestPath.isEmpty()) return;
    _bus.disconnect(QLatin1String(kService), _requestPath, QLatin1String(kRequestInterface),
                    QStringLiteral("Response"), this, SLOT(_onResponse(uint, QVariantMap)));
    _requestPath.clear();
}

void PortalGlobalShortcuts::_finish(Outcome outcome, const std::string& reason) {
    // The first outcome wins, for example when a time-out is followed by a late error. _done is
    // never reset, so an object reports one binding in its life.
    if (_done) return;
    _done = true;
    _deadline.stop();
    _stopListening();
    _answer = {};
    if (outcome != Outcome::granted) _activated = {};
    // Moved out before it is called, so the object no longer holds the callback while it runs.
    if (_finished) std::exchange(_finished, {})(outcome, reason);
}

}  // namespace talvora
