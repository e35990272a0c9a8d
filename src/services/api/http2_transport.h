#pragma once

#include <QSslConfiguration>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/lifetime.h"
#include "services/api/http2_connection.h"
#include "services/api/qt_http_transport.h"

namespace talvora {

// HTTP/2 over TLS on connections of its own, one per origin at a time; whatever does not speak
// it (plain HTTP, a service whose TLS chooses HTTP/1.1) goes through Qt's client, which also
// keeps the cookies both share. Qt 6.4's HTTP/2 client costs several times the CPU per request,
// seconds over a large library.
class Http2Transport final : public HttpTransport {
public:
    Http2Transport(std::optional<QSslConfiguration> tls, std::chrono::milliseconds timeout,
                   std::unique_ptr<QtHttpTransport> others);
    ~Http2Transport() override;

    QCoro::Task<HttpAnswer> send(HttpRequest request) override;

private:
    using Origin = std::pair<QString, int>;
    Http2Connection& _connectionTo(const Origin& origin);
    const QSslConfiguration& _tlsConfiguration();

    std::unique_ptr<QtHttpTransport> _others;
    // Resolved at the first connection: the system's default loads the TLS library, which has
    // no place before the window's first frame.
    std::optional<QSslConfiguration> _tls;
    std::chrono::milliseconds _timeout;
    // Origins whose TLS chose HTTP/1.1: they stay with Qt's client.
    std::set<Origin> _http1;
    // The newest connection of an origin is the one that takes requests; older ones finish what
    // they carry and go.
    std::vector<std::pair<Origin, std::unique_ptr<Http2Connection>>> _connections;
    Lifetime _lifetime;
};

}  // namespace talvora
