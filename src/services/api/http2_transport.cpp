/*
 * Picks the client for each request and repeats those an HTTP/2 connection refuses. An https
 * request goes to the newest open connection for its host and port, made on demand; other schemes,
 * and origins once found not to speak HTTP/2, go to the other transport. The connections belong to
 * this object, so a send that resumes checks that the object still exists before touching a
 * member.
 */
#include "services/api/http2_transport.h"

#include <QUrl>
#include <algorithm>
#include <string>

namespace talvora {

namespace {

constexpr int kAttempts = 10;

}  // namespace

Http2Transport::Http2Transport(std::optional<QSslConfiguration> tls,
                               std::chrono::milliseconds timeout,
                               std::unique_ptr<QtHttpTransport> others)
    : _others(std::move(others)), _tls(std::move(tls)), _timeout(timeout) {}

Http2Transport::~Http2Transport() = default;

QCoro::Task<HttpAnswer> Http2Transport::send(HttpRequest request) {
    const QUrl url = request.request.url();
    // A missing port counts as 443 and the host's case is dropped, so both spellings share one
    // connection.
    const Origin origin{url.host().toLower(), url.port(443)};
    if (url.scheme() != "https" || _http1.contains(origin))
        co_return co_await _others->send(std::move(request));

    const Lifetime::Watch transport = _lifetime.watch();
    for (int attempt = 1;; ++attempt) {
        // Sent as a copy, since a refusal or a decline needs the request again.
        Http2Connection::Outcome outcome = co_await _connectionTo(origin).send(request);
        if (outcome.answer.aborted || transport.ended()) {
            HttpAnswer aborted;
            aborted.aborted = true;
            co_return aborted;
        }
        switch (outcome.ending) {
        case Http2Connection::Ending::Answered:
            co_return std::move(outcome.answer);
        case Http2Connection::Ending::Declined:
            _http1.insert(origin);
            co_return co_await _others->send(std::move(request));
        case Http2Connection::Ending::Refused:
            // Again on a fresh connection. A service that ends each connection after so many
            // requests refuses those still queued; one that takes none at all is failing.
            if (attempt < kAttempts) continue;
            // Reached only at attempt 10: refusals 1 to 9 went round the loop again.
            outcome.answer.url = url;
            outcome.answer.transportError =
                "The service refused the request " + std::to_string(kAttempts) + " times";
            co_return std::move(outcome.answer);
        }
    }
}

Http2Connection& Http2Transport::_connectionTo(const Origin& origin) {
    // Closed connections with nothing left in them go now.
    std::erase_if(_connections, [](const auto& entry) {
        // A closed connection that still carries streams stays, as erasing it would destroy it
        // under its waiting callers.
        return !entry.second->open() && entry.second->idle();
    });
    // Searched from the back, where new ones are added: an older entry for the same origin may
    // still be finishing its streams.
    const auto newest = std::find_if(_connections.rbegin(), _connections.rend(),
                                     [&](const auto& entry) { return entry.first == origin; });
    if (newest != _connections.rend() && newest->second->open()) return *newest->second;
    auto& made = _connections.emplace_back(
        origin, std::make_unique<Http2Connection>(origin.first, origin.second, _tlsConfiguration(),
                                                  _timeout, _others->cookies()));
    return *made.second;
}

const QSslConfiguration& Http2Transport::_tlsConfiguration() {
    if (!_tls) _tls = QSslConfiguration::defaultConfiguration();
    return *_tls;
}

}  // namespace talvora
