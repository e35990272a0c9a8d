#pragma once

#include "account_registry.h"
#include "cabinet_pages.h"
#include "fault_switches.h"
#include "http_exchange.h"
#include "library_editor.h"
#include "library_store.h"
#include "realtime_server.h"
#include "server_options.h"

#include <QAbstractHttpServer>
#include <QPointer>
#include <QTcpSocket>

#include <functional>
#include <optional>

namespace talvora::devserver {

// The REST API, "/broadcasting/auth", the HTTP trigger API of the real-time server, the admin
// endpoints for tests, the web cabinet pages and the update feed, on one port.
class ApiServer : public QAbstractHttpServer {
    Q_OBJECT

public:
    ApiServer(const ServerOptions& options, AccountRegistry& accounts, LibraryStore& store, LibraryEditor& editor,
              FaultSwitches& faults, RealtimeServer& realtime, QObject* parent = nullptr);

    // Listens on 127.0.0.1 only; port 0 picks a free one. Returns the port, 0 on failure.
    quint16 start(quint16 port);

    void setLogger(std::function<void(const QString&)> logger) { _log = std::move(logger); }

    // Answers one request; public so the routing can be checked without a socket.
    HttpResponse route(const HttpRequest& request);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void _answer(const HttpRequest& request, QPointer<QTcpSocket> socket, std::optional<Fault> fault);

    // Returns the caller's user id, or the 401 answer to give.
    std::optional<qint64> _authorise(const HttpRequest& request, HttpResponse& refusal) const;

    HttpResponse _signIn(const HttpRequest& request);
    HttpResponse _refresh(const HttpRequest& request);
    HttpResponse _library(const HttpRequest& request, const std::vector<QString>& s, qint64 userId);
    HttpResponse _ai(const HttpRequest& request, const std::vector<QString>& s, qint64 userId);
    HttpResponse _broadcastingAuth(const HttpRequest& request);
    HttpResponse _triggerApi(const HttpRequest& request, const std::vector<QString>& s);
    HttpResponse _admin(const HttpRequest& request, const std::vector<QString>& s, qint64 callerId);

    const ServerOptions& _options;
    AccountRegistry& _accounts;
    LibraryStore& _store;
    LibraryEditor& _editor;
    FaultSwitches& _faults;
    RealtimeServer& _realtime;
    CabinetPages _cabinet;
    quint16 _port = 0;
    std::function<void(const QString&)> _log;
};

}  // namespace talvora::devserver
