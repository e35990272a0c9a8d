#include "services/api/qt_http_transport.h"

#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QPointer>
#include <utility>

#include "services/api/origin_proxy_cache.h"
#include "services/api/reply_finished.h"

namespace talvora {

namespace {

// The whole answer at once. readAll() grows its buffer in steps of 16 KB and shrinks it again,
// which for thousands of small answers costs more than reading them.
QByteArray readWhole(QNetworkReply& reply) {
    QByteArray bytes = reply.read(reply.bytesAvailable());
    // The reply buffers the whole answer before it finishes; this only guards against less.
    if (!reply.atEnd()) bytes += reply.readAll();
    return bytes;
}

}  // namespace

QtHttpTransport::QtHttpTransport(std::optional<QSslConfiguration> tls,
                                 std::chrono::milliseconds timeout)
    : _network(std::make_unique<QNetworkAccessManager>()),
      _tls(std::move(tls)),
      _timeoutMs(static_cast<int>(timeout.count())) {
    // Owned by the client.
    _network->setProxyFactory(new OriginProxyCache());
}

QtHttpTransport::~QtHttpTransport() = default;

QCoro::Task<HttpAnswer> QtHttpTransport::send(HttpRequest call) {
    QNetworkRequest request = std::move(call.request);
    // The caller follows redirects: the client would hand the token to whatever host the
    // service points at.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // A service that takes the connection and then says nothing must not hold the caller.
    request.setTransferTimeout(_timeoutMs);
    // Negotiated over TLS only; a plain address stays on HTTP/1.1.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
    if (_tls) request.setSslConfiguration(*_tls);
    QPointer<QNetworkReply> reply =
        call.method == "GET"    ? _network->get(request)
        : call.method == "POST" ? _network->post(request, call.body)
                                : _network->sendCustomRequest(request, call.method, call.body);
    co_await replyFinished(reply.data());

    // Only locals from here on: the transport may be gone by now, and then so is the reply.
    HttpAnswer answer;
    if (!reply) {
        answer.aborted = true;
        co_return answer;
    }
    reply->deleteLater();
    answer.http2 = reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) answer.status = status.toInt();
    // A reply cut off by the time-out is closed already.
    if (reply->isReadable()) answer.body = readWhole(*reply);
    answer.location = reply->rawHeader("Location");
    answer.retryAfter = reply->rawHeader("Retry-After");
    answer.url = reply->url();
    const QNetworkReply::NetworkError error = reply->error();
    if (!answer.status || error != QNetworkReply::NoError) {
        // Nothing else aborts a reply that is still alive but the transfer time-out.
        answer.timedOut = error == QNetworkReply::OperationCanceledError ||
                          error == QNetworkReply::TimeoutError;
        answer.transportError = reply->errorString().toStdString();
        if (answer.transportError.empty()) answer.transportError = "transfer failed";
    }
    co_return answer;
}

}  // namespace talvora
