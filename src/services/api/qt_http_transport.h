#pragma once

#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <chrono>
#include <memory>
#include <optional>

#include "services/api/http_transport.h"

namespace talvora {

// Requests through Qt's own client: HTTP/1.1, and HTTP/2 where the service offers it over TLS.
// Follows the application's proxy settings (asked once a second per origin) and keeps cookies.
class QtHttpTransport final : public HttpTransport {
public:
    // `tls`, when given, replaces the default configuration of every TLS connection; nothing
    // received for `timeout` ends a request (zero: never).
    QtHttpTransport(std::optional<QSslConfiguration> tls, std::chrono::milliseconds timeout);
    ~QtHttpTransport() override;

    QCoro::Task<HttpAnswer> send(HttpRequest request) override;

    QNetworkCookieJar& cookies() const { return *_network->cookieJar(); }

private:
    std::unique_ptr<QNetworkAccessManager> _network;
    std::optional<QSslConfiguration> _tls;
    int _timeoutMs;
};

}  // namespace talvora
