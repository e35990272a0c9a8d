#include "services/api/api_service.h"

#include <QNetworkReply>
#include <QPointer>
#include <QSslCertificate>
#include <QUrl>
#include <exception>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "core/logger.h"
#include "domain/common/json_field_error.h"
#include "domain/common/json_reader.h"
#include "services/api/origin_proxy_cache.h"
#include "services/api/reply_finished.h"

namespace talvora {

struct ApiService::Call {
    QByteArray method;
    std::string path;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    std::optional<nlohmann::ordered_json> body;
};

namespace {

using Json = nlohmann::json;

// Runs a record reader; any mismatch becomes a DecodingFailure naming the request.
template <typename Read>
auto decode(const std::string& where, Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const JsonFieldError& error) {
        throw DecodingFailure("Unexpected answer of " + where + ": " + error.what());
    } catch (const Json::exception& error) {
        throw DecodingFailure("Unexpected answer of " + where + ": " + error.what());
    }
}

// The envelope: a boolean "success" and a "data" that `readData` turns into the record.
template <typename T, typename ReadData>
ResponseData<T> unwrap(const Json& body, const std::string& where, ReadData readData) {
    return decode(where, [&] {
        json_reader::requireObject(body, "the answer envelope");
        const bool success = json_reader::requiredBool(body, "success");
        const Json* data = json_reader::present(body, "data");
        return ResponseData<T>{success, readData(data)};
    });
}

template <typename T>
T requiredRecord(const Json* data) {
    if (!data) throw JsonFieldError("data", "missing or null");
    return json_reader::nested(*data, "data", [](const Json& value) { return T::fromJson(value); });
}

template <typename T>
ImmutableList<T> requiredList(const Json* data) {
    if (!data) throw JsonFieldError("data", "missing or null");
    return json_reader::list<T>(*data, "data",
                                [](const Json& value) { return T::fromJson(value); });
}

template <typename T>
std::optional<ImmutableList<T>> optionalList(const Json* data) {
    if (!data) return std::nullopt;
    return requiredList<T>(data);
}

// The model id comes from the service; encoded, it can only ever name one path segment.
std::string pathSegment(const std::string& text) {
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

// As many as the HTTP client itself would follow.
constexpr int kMaxRedirects = 50;

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

int portOf(const QUrl& url) { return url.port(url.scheme() == "https" ? 443 : 80); }

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           portOf(a) == portOf(b);
}

// Where a redirect answer points, or an invalid address when it must not be followed: no
// target, another scheme than HTTP(S), or a step down from HTTPS to HTTP.
QUrl redirectTarget(const QNetworkReply& reply) {
    const QByteArray location = reply.rawHeader("Location");
    if (location.isEmpty()) return {};
    QUrl target = reply.url().resolved(QUrl::fromEncoded(location));
    const QString scheme = target.scheme();
    if (scheme != "http" && scheme != "https") return {};
    if (reply.url().scheme() == "https" && scheme == "http") return {};
    return target;
}

// The same headers, except that the session's secrets stay with the service's own origin.
QNetworkRequest redirectedRequest(const QNetworkRequest& previous, const QUrl& target) {
    const bool keepSecrets = sameOrigin(previous.url(), target);
    QNetworkRequest next(target);
    for (const QByteArray& name : previous.rawHeaderList()) {
        const bool secret = name.compare("Authorization", Qt::CaseInsensitive) == 0 ||
                            name.compare("Refresh", Qt::CaseInsensitive) == 0;
        if (secret && !keepSecrets) continue;
        next.setRawHeader(name, previous.rawHeader(name));
    }
    return next;
}

// The system's authorities and the build's extra one. Made once per process and shared by every
// client: reading the system's takes a good fraction of a second.
std::optional<QSslConfiguration> withExtraAuthority(const std::string& caFile) {
    if (caFile.empty()) return std::nullopt;
    static std::mutex mutex;
    static std::map<std::string, std::optional<QSslConfiguration>> made;
    const std::lock_guard lock(mutex);
    if (const auto found = made.find(caFile); found != made.end()) return found->second;
    std::optional<QSslConfiguration> configuration;
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(QString::fromStdString(caFile));
    if (extra.isEmpty()) {
        printToLog("No certificate could be read from " + caFile +
                   "; only the system's authorities are trusted");
    } else {
        configuration = QSslConfiguration::defaultConfiguration();
        configuration->setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    }
    made.emplace(caFile, configuration);
    return configuration;
}

// The whole answer at once. readAll() grows its buffer in steps of 16 KB and shrinks it again,
// which for thousands of small answers costs more than reading them.
QByteArray readWhole(QNetworkReply& reply) {
    QByteArray bytes = reply.read(reply.bytesAvailable());
    // The reply buffers the whole answer before it finishes; this only guards against less.
    if (!reply.atEnd()) bytes += reply.readAll();
    return bytes;
}

std::string describeCall(const QByteArray& method, const std::string& url) {
    return method.toStdString() + " " + url;
}

}  // namespace

ApiService::ApiService(BuildSettings settings, ServiceLocator& registry)
    : _settings(std::move(settings)),
      _interceptor(registry),
      _network(std::make_unique<QNetworkAccessManager>()),
      _tls(withExtraAuthority(_settings.extraCaFile)) {
    // Owned by the client.
    _network->setProxyFactory(new OriginProxyCache());
}

ApiService::~ApiService() = default;

QNetworkRequest ApiService::_prepare(const Call& call) const {
    QNetworkRequest request{QUrl(QString::fromStdString(_settings.apiBaseUrl + call.path))};
    request.setRawHeader("Content-Type", "application/json");
    for (const auto& [name, value] : call.headers) request.setRawHeader(name, value);
    _interceptor.onRequest(call.path, request);
    return request;
}

QCoro::Task<nlohmann::json> ApiService::_send(Call call) {
    const std::string requestUrl = _settings.apiBaseUrl + call.path;
    QNetworkRequest request = _prepare(call);
    const QByteArray body = call.body ? QByteArray::fromStdString(call.body->dump()) : QByteArray();
    QByteArray method = call.method;
    QByteArray payload = body;
    // Lives exactly as long as this client: whether `this` may still be used after a wait.
    QPointer<QNetworkAccessManager> network = _network.get();
    const int timeoutMs = static_cast<int>(_settings.requestTimeout.count());
    bool repeated = false;

    HttpFailure::Details details;
    details.method = call.method.toStdString();
    details.requestUrl = requestUrl;
    // Where the last answer came from, spelled out only for a failure: none yet, or since a
    // repeat, is the request's own address.
    QUrl answeredFrom;
    const auto failure = [&details, &answeredFrom, &requestUrl] {
        details.finalUrl =
            answeredFrom.isEmpty() ? requestUrl : answeredFrom.toString().toStdString();
        return HttpFailure(std::move(details));
    };

    for (int redirects = 0;; ++redirects) {
        // Redirects are followed here rather than by the client, which would hand the token
        // to whatever host the service points at.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        // A service that takes the connection and then says nothing must not hold the caller.
        request.setTransferTimeout(timeoutMs);
        // Negotiated over TLS only; a plain address stays on HTTP/1.1.
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, true);
        if (_tls) request.setSslConfiguration(*_tls);
        QPointer<QNetworkReply> reply =
            method == "GET" ? network->get(request) : network->post(request, payload);
        co_await replyFinished(reply.data());

        // Only locals from here on: the client may be gone by now, and then so is the reply.
        if (!reply) {
            details.transportError = "request aborted";
            throw failure();
        }
        reply->deleteLater();
        if (network && !_http2Logged &&
            reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool()) {
            _http2Logged = true;
            printToLog("The service answers over HTTP/2");
        }

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // A reply cut off by the time-out is closed already.
        const QByteArray bytes = reply->isReadable() ? readWhole(*reply) : QByteArray();
        const QNetworkReply::NetworkError error = reply->error();
        const QString errorText = reply->errorString();
        const QByteArray retryAfterHeader = reply->rawHeader("Retry-After").trimmed();
        answeredFrom = reply->url();
        if (status.isValid() && isRedirect(status.toInt()) && redirects < kMaxRedirects) {
            const QUrl target = redirectTarget(*reply);
            if (target.isValid()) {
                request = redirectedRequest(request, target);
                const int code = status.toInt();
                if (code == 303 || ((code == 301 || code == 302) && method == "POST")) {
                    method = "GET";
                    payload.clear();
                }
                continue;
            }
        }
        if (status.isValid() && status.toInt() == 401 && !repeated) {
            // Sent once more at most: a token refused right after its renewal stays refused.
            repeated = true;
            const bool renewed = co_await _interceptor.renewAfterRefusal(
                call.path, request.rawHeader("Authorization"));
            if (renewed && network) {
                request = _prepare(call);
                method = call.method;
                payload = body;
                answeredFrom.clear();
                continue;
            }
        }
        if (status.isValid()) {
            const int code = status.toInt();
            if (code < 200 || code > 299) {
                details.status = code;
                bool isSeconds = false;
                const int retryAfter = retryAfterHeader.toInt(&isSeconds);
                if (isSeconds && retryAfter >= 0) details.retryAfterSeconds = retryAfter;
                details.body = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
                if (details.body.is_discarded()) details.body = nullptr;
                throw failure();
            }
        }
        if (!status.isValid() || error != QNetworkReply::NoError) {
            // Nothing else aborts a reply that is still alive but the transfer time-out.
            details.timedOut = error == QNetworkReply::OperationCanceledError ||
                               error == QNetworkReply::TimeoutError;
            details.transportError =
                details.timedOut ? "nothing received for " + std::to_string(timeoutMs) + " ms"
                                 : errorText.toStdString();
            throw failure();
        }

        Json answer = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
        if (answer.is_discarded()) {
            throw DecodingFailure("Unexpected answer of " + describeCall(call.method, requestUrl) +
                                  ": not JSON");
        }
        co_return answer;
    }
}

QCoro::Task<ResponseData<AuthResponseData>> ApiService::login(AuthRequest request) {
    Call call{"POST", "v1/tokens", {}, request.toJson()};
    const std::string where = describeCall(call.method, _settings.apiBaseUrl + call.path);
    const Json body = co_await _send(std::move(call));
    co_return unwrap<AuthResponseData>(body, where, requiredRecord<AuthResponseData>);
}

QCoro::Task<ResponseData<AuthResponseData>> ApiService::refresh(
    std::optional<std::string> refreshToken) {
    Call call{"POST", "v1/tokens/refresh", {}, std::nullopt};
    if (refreshToken)
        call.headers.emplace_back("Refresh", QByteArray::fromStdString(*refreshToken));
    const std::string where = describeCall(call.method, _settings.apiBaseUrl + call.path);
    const Json body = co_await _send(std::move(call));
    co_return unwrap<AuthResponseData>(body, where, requiredRecord<AuthResponseData>);
}

QCoro::Task<ResponseData<ImmutableList<QuickResponseCategoryData>>>
ApiService::getQuickResponseLists() {
    Call call{"GET", "v1/quickResponseLists", {}, std::nullopt};
    const std::string where = describeCall(call.method, _settings.apiBaseUrl + call.path);
    const Json body = co_await _send(std::move(call));
    co_return unwrap<ImmutableList<QuickResponseCategoryData>>(
        body, where, requiredList<QuickResponseCategoryData>);
}

QCoro::Task<ResponseData<std::optional<ImmutableList<QuickResponseDetailedData>>>>
ApiService::getQuickResponsesData(std::int64_t listId) {
    Call call{"GET",
              "v1/quickResponseLists/" + std::to_string(listId) + "/quickResponses",
              {},
              std::nullopt};
    const std::string where = describeCall(call.method, _settings.apiBaseUrl + call.path);
    const Json body = co_await _send(std::move(call));
    // An answer without data skips the list rather than failing the download.
    co_return unwrap<std::optional<ImmutableList<QuickResponseDetailedData>>>(
        body, where, optionalList<QuickResponseDetailedData>);
}

QCoro::Task<ResponseData<QuickResponseDetailedData>> ApiService::getQuickResponseDetailed(
    std::int64_t listId, std::int64_t quickResponseId) {
    Call call{"GET",
              "v1/quickResponseLists/" + std::to_string(listId) + "/quickResponses/" +
                  std::to_string(quickResponseId),
              {},
              std::nullopt};
    const std::string where = describeCall(call.method, _settings.apiBaseUrl + call.path);
    const Json body = co_await _send(std::move(call));
    co_return unwrap<QuickResponseDetailedData>(body, where,
                                                requiredRecord<QuickResponseDetailedData>);
}

QCoro::Task<ResponseData<std::optional<ImmutableList<LicenseData>>>> ApiService::getLicenses() {
    Call call{"GET", "v1/licenses", {}, std::nullopt};
    const std::string where = describeCall(call.method, _settings.apiBaseUrl + call.path);
    const Json body = co_await _send(std::move(call));
    co_return unwrap<std::optional<ImmutableList<LicenseData>>>(body, where,
                                                                optionalList<LicenseData>);
}

QCoro::Task<nlohmann::json> ApiService::getBotModels(std::int64_t licenseId) {
    // A named call: g++ 12 destroys a temporary in a co_await operand twice.
    Call call{"GET",
              "v1/licenses/" + std::to_string(licenseId) + "/apps/zelko/ai/models",
              {},
              std::nullopt};
    co_return co_await _send(std::move(call));
}

QCoro::Task<nlohmann::json> ApiService::generateMessage(GenerateMessageRequest request,
                                                        std::int64_t licenseId,
                                                        std::string modelId) {
    Call call{"POST",
              "v1/licenses/" + std::to_string(licenseId) + "/apps/zelko/ai/models/" +
                  pathSegment(modelId) + "/generateMessage",
              {},
              request.toJson()};
    co_return co_await _send(std::move(call));
}

}  // namespace talvora
