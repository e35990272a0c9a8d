#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QUrl>
#include <optional>
#include <string>

namespace talvora {

// One request as it goes out: the address and headers in `request`, no redirects followed.
struct HttpRequest {
    QByteArray method;
    QNetworkRequest request;
    QByteArray body;
};

// What came back for one request: a status with its answer, or why there is none.
struct HttpAnswer {
    std::optional<int> status;
    QByteArray body;
    QByteArray location;
    QByteArray retryAfter;
    // Where the answer came from.
    QUrl url;
    bool http2 = false;
    // The client went away before the answer came.
    bool aborted = false;
    // Nothing was received within the time-out.
    bool timedOut = false;
    // Why no answer came (or why it broke off), as the transport words it.
    std::string transportError;
};

// Sends one request and hands back its answer. Redirects, repeats and what a status means are
// the caller's. Destroying a transport ends every request in flight with an aborted answer.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual QCoro::Task<HttpAnswer> send(HttpRequest request) = 0;
};

}  // namespace talvora
