#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
#include <functional>

#include "platform/desktop/i_shortcut_portal.h"

class QDBusPendingCallWatcher;

namespace talvora {

// One shortcut as the portal's methods and signals carry it: (sa{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcut>;
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut);
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut);

// The XDG desktop portal's GlobalShortcuts interface over D-Bus: a session, the shortcut bound
// in it, and its Activated signal. Each portal request answers through a Response signal on a
// request object whose path is known before the call, so it is listened to first.
class PortalGlobalShortcuts final : public QObject, public IShortcutPortal {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";
    static constexpr const char* kAppId = "com.talvora.Assistant";

    // `answerLimit` bounds each request; binding may wait for the operator in a dialog.
    explicit PortalGlobalShortcuts(QDBusConnection bus = QDBusConnection::sessionBus(),
                                   std::chrono::milliseconds answerLimit = std::chrono::minutes(2));
    ~PortalGlobalShortcuts() override;

    void bind(const Shortcut& shortcut, Finished finished, Activated activated) override;

    static void registerTypes();

private slots:
    void _onResponse(uint code, const QVariantMap& results);
    void _onActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp,
                      const QVariantMap& options);

private:
    using Answer = std::function<void(uint code, const QVariantMap& results)>;

    void _createSession();
    void _bindShortcut(const QString& session);
    // Calls `method` as a request: listens for its Response first, then calls; a failed call
    // or no answer within the limit ends the binding as unavailable.
    void _request(const QString& method, QList<QVariant> arguments, QVariantMap options,
                  Answer answer);
    void _stopListening();
    void _finish(Outcome outcome, const std::string& reason);

    QDBusConnection _bus;
    std::chrono::milliseconds _answerLimit;
    Shortcut _shortcut;
    Finished _finished;
    Activated _activated;
    QString _requestPath;
    Answer _answer;
    QTimer _deadline;
    QString _session;
    int _tokens = 0;
    bool _done = false;
};

}  // namespace talvora

Q_DECLARE_METATYPE(talvora::PortalShortcut)
Q_DECLARE_METATYPE(talvora::PortalShortcutList)
