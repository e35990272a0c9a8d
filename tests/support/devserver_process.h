#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <memory>

#include "core/build_settings.h"

class QNetworkAccessManager;

namespace talvora::test {

// One answer of the stand-in service. `body` is the parsed JSON, or null when the body is not JSON.
struct DevServerReply {
    int status = 0;  // 0 when no answer arrived in time
    nlohmann::json body;
    QByteArray raw;
    QList<QPair<QByteArray, QByteArray>> headers;

    QByteArray header(const QByteArray& name) const;
    bool ok() const { return status >= 200 && status < 300; }
};

// Runs `talvora-devserver` as a child process on free ports for one test (or one suite), and
// drives its admin endpoints. The helpers block on a bounded local loop, which tests may do.
// The child is killed when this object goes away.
class DevServerProcess {
public:
    static constexpr qint64 demoUserId = 1542;
    static constexpr qint64 secondUserId = 2087;  // a second operator: own library, no AI bot, not an admin
    static constexpr qint64 suspendedUserId = 1543;

    // `extraArgs` go after "--api-port 0 --ws-port 0", e.g. {"--access-token-seconds", "3600"}.
    explicit DevServerProcess(QStringList extraArgs = {}, int startTimeoutMs = 15000);
    ~DevServerProcess();
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;

    bool isRunning() const;
    QString error() const { return _error; }  // why it did not start
    QString output() const { return QString::fromUtf8(_stdout); }  // everything printed so far

    QString apiBaseUrl() const;     // "http://127.0.0.1:PORT/"
    QString webCabinetUrl() const;  // "http://127.0.0.1:PORT" (no trailing slash)
    quint16 apiPort() const { return _apiPort; }
    quint16 wsPort() const { return _wsPort; }
    QString appKey() const { return _appKey; }
    QString appSecret() const { return _appSecret; }
    QString demoEmail() const { return _demoEmail; }
    QString demoPassword() const { return _demoPassword; }
    static QString secondEmail() { return QStringLiteral("second@talvora.test"); }
    static QString suspendedEmail() { return QStringLiteral("suspended@talvora.test"); }
    static QString channelOf(qint64 userId) { return QStringLiteral("private-v1.users.%1").arg(userId); }

    // The build's settings with every address pointing at this server (ws scheme).
    BuildSettings buildSettings() const;

    // Started with "--tls-port 0": the REST API over TLS with HTTP/2, and the authority a client
    // must trust for it. Empty otherwise.
    QString tlsBaseUrl() const;
    QString caFile() const { return _caFile; }
    // buildSettings() with the REST API over TLS, trusting caFile().
    BuildSettings tlsBuildSettings() const;

    // Any request; `path` is relative to the base ("v1/quickResponseLists") or absolute ("/update.xml").
    // A non-null `body` is sent as JSON. `token` goes into "Authorization" as it is.
    DevServerReply request(const QByteArray& method, const QString& path, const nlohmann::json& body = nullptr,
                           const QString& token = {}, const QList<QPair<QByteArray, QByteArray>>& headers = {},
                           int timeoutMs = 10000) const;

    // The same with a raw body (a form, malformed JSON, ...); nothing is added to `headers`.
    DevServerReply send(const QByteArray& method, const QString& path, const QByteArray& payload,
                        const QList<QPair<QByteArray, QByteArray>>& headers = {}, int timeoutMs = 10000) const;

    // Signs in and returns the whole answer (envelope and token record).
    DevServerReply signIn(const QString& email, const QString& password) const;
    // A fresh access token of the demo operator (signed in once, then reused).
    QString demoToken();

    // Library changes for a user; each emits the matching event on that user's channel.
    // The reply's "data" is the list or item as it is now; "delivered" counts the sockets told.
    DevServerReply createList(qint64 userId, const nlohmann::json& fields);
    DevServerReply editList(qint64 userId, qint64 listId, const nlohmann::json& fields);
    DevServerReply deleteList(qint64 userId, qint64 listId);
    DevServerReply createItem(qint64 userId, qint64 listId, const nlohmann::json& fields);
    DevServerReply editItem(qint64 userId, qint64 listId, qint64 itemId, const nlohmann::json& fields);
    DevServerReply deleteItem(qint64 userId, qint64 listId, qint64 itemId);

    // Fault switches: {"path": "v1/quickResponseLists*", "status": 500, "count": 1, "delayMs": 300,
    // "malformed": true, "bodyContains": "slow"}; every key but "path" is optional.
    DevServerReply setFault(const nlohmann::json& fault);
    DevServerReply clearFaults();
    // Drops the real-time connections of a user (all when userId is 0); closeCode 0 aborts the socket.
    DevServerReply dropRealtime(qint64 userId = 0, int closeCode = 4200);
    DevServerReply refuseSubscriptions(int count);
    // Sends any event on any channel; `data` is sent as text (a JSON value is dumped first).
    DevServerReply triggerEvent(const QString& channel, const QString& event, const nlohmann::json& data);
    int subscriberCount(const QString& channel);
    bool waitForSubscribers(const QString& channel, int count = 1, int timeoutMs = 10000);

private:
    DevServerReply _admin(const QByteArray& method, const QString& path, const nlohmann::json& body = nullptr);
    void _readOutput();

    std::unique_ptr<QProcess> _process;
    std::unique_ptr<QNetworkAccessManager> _network;
    QByteArray _stdout;
    QString _error;
    quint16 _apiPort = 0;
    quint16 _wsPort = 0;
    quint16 _tlsPort = 0;
    QString _caFile;
    QString _appKey;
    QString _appSecret = QStringLiteral("talvora-dev-secret");
    QString _demoEmail;
    QString _demoPassword;
    QString _token;
};

}  // namespace talvora::test
