/*
 * Turns each operation into a Call, sends it through one shared loop and reads the JSON answer
 * into a record. _send owns everything that can happen on the way: redirects, a single repeat
 * after a renewed token, and the choice of exception. The record operations then pass the parsed
 * body through unwrap, while the two model operations return it unread. The client may be
 * destroyed while a request waits, so _send works from locals and asks the lifetime watch before
 * it touches a member again.
 */
#include "services/api/api_service.h"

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
#include "services/api/qt_http_transport.h"
#if TALVORA_HAS_NGHTTP2
#include "services/api/http2_transport.h"
#endif

namespace talvora {

// One operation as data, kept for the whole of _send so that the request can be built a second
// time with a new token.
struct ApiService::Call {
    QByteArray method;
    // Relative to the base URL. The interceptor also judges by it whether the request is one for
    // tokens.
    std::string path;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // Empty for operations that send no body; ordered_json writes the fields in the order they
    // were inserted.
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
    // A success of false is handed to the caller and raises nothing here, but "data" is read all
    // the same, so a missing required record still fails.
    return decode(where, [&] {
        json_reader::requireObject(body, "the answer envelope");
        const bool success = json_reader::requiredBool(body, "success");
        const Json* data = json_reader::present(body, "data");
        return ResponseData<T>{success, readData(data)};
    });
}

// For answers that are useless without data. The JsonFieldError thrown here becomes a
// DecodingFailure in decode, which adds the request's name.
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

// Only absent data is accepted as nothing; data that is present must be a fitting list, as in
// requiredList.
template <typename T>
std::optional<ImmutableList<T>> optionalList(const Json* data) {
    if (!data) return std::nullopt;
    return requiredList<T>(data);
}

// The model id comes from the service; encoded, it can only ever name one path segment.
std::string pathSegment(const std::string& text) {
    // A model id such as "a/b?c" becomes "a%2Fb%3Fc", so it cannot add a segment or start a query.
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

// As many as the HTTP client itself would follow.
constexpr int kMaxRedirects = 50;

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// An address without a port gets the default of its scheme, so https with no port and https with
// 443 written out compare as equal.
int portOf(const QUrl& url) { return url.port(url.scheme() == "https" ? 443 : 80); }

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           portOf(a) == portOf(b);
}

// Where a redirect answer points, or an invalid address when it must not be followed: no
// target, another scheme than HTTP(S), or a step down from HTTPS to HTTP.
QUrl redirectTarget(const HttpAnswer& answer) {
    // An empty QUrl is invalid, which is how _send learns that the redirect is not to be followed.
    if (answer.location.isEmpty()) return {};
    // A relative target is resolved against the address that gave this answer, which after an
    // earlier redirect is no longer the first one.
    QUrl target = answer.url.resolved(QUrl::fromEncoded(answer.location));
    const QString scheme = target.scheme();
    if (scheme != "http" && scheme != "https") return {};
    if (answer.url.scheme() == "https" && scheme == "http") return {};
    return target;
}

// The same headers, except that the session's secrets stay with the service's own origin.
QNetworkRequest redirectedRequest(const QNetworkRequest& previous, const QUrl& target) {
    const bool keepSecrets = sameOrigin(previous.url(), target);
    // Starts from the bare target, so only the raw headers copied below carry over from the
    // previous request.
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
    // Held while the certificates are read too, so a second client waits for the first result and
    // does not read them again.
    const std::lock_guard lock(mutex);
    if (const auto found = made.find(caFile); found != made.end()) return found->second;
    std::optional<QSslConfiguration> configuration;
    const QList<QSslCertificate> extra = QSslCertificate::fromPath(QString::fromStdString(caFile));
    if (extra.isEmpty()) {
        printToLog("No certificate could be read from " + caFile +
                   "; only the system's authorities are trusted");
    } else {
        // Starts from the default configuration and adds to the system's authorities, so the usual
        // certificates stay accepted beside the extra ones.
        configuration = QSslConfiguration::defaultConfiguration();
        configuration->setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
    }
    // A file without certificates is remembered as nullopt as well, so it is read and logged once
    // per process.
    made.emplace(caFile, configuration);
    return configuration;
}

// HTTP/2 over TLS through the program's own client where the build has it: Qt's costs several
// times the CPU a request. Everything else goes through Qt's client.
std::unique_ptr<HttpTransport> makeTransport(std::optional<QSslConfiguration> tls,
                                             std::chrono::milliseconds timeout) {
    // Copies `tls` before the HTTP/2 client takes it by move below; the other order would give
    // Qt's client a moved-from value.
    auto qt = std::make_unique<QtHttpTransport>(tls, timeout);
#if TALVORA_HAS_NGHTTP2
    return std::make_unique<Http2Transport>(std::move(tls), timeout, std::move(qt));
#else
    return qt;
#endif
}

std::string describeCall(const QByteArray& method, const std::string& url) {
    return method.toStdString() + " " + url;
}

}  // namespace

// The transport is made from _settings, not from the parameter, which has been moved from by then.
// This relies on _settings being declared before _transport.
ApiService::ApiService(BuildSettings settings, ServiceLocator& registry)
    : _settings(std::move(settings)),
      _interceptor(registry),
      _transport(makeTransport(withExtraAuthority(_settings.extraCaFile),
                               _settings.requestTimeout)) {}

ApiService::~ApiService() = default;

// Called again for the repeat after a 401, so the token is looked up anew each time. The
// interceptor runs last, after the call's own headers are set.
QNetworkRequest ApiService::_prepare(const Call& call) const {
    QNetworkRequest request{QUrl(QString::fromStdString(_settings.apiBaseUrl + call.path))};
    request.setRawHeader("Content-Type", "application/json");
    for (const auto& [name, value] : call.headers) request.setRawHeader(name, value);
    _interceptor.onRequest(call.path, request);
    return request;
}

QCoro::Task<nlohmann::json> ApiService::_send(Call call) {
    const std::string requestUrl = _settings.apiBaseUrl + call.path;
    // Written out once, so the repeat after a renewal sends the same bytes.
    const QByteArray body = call.body ? QByteArray::fromStdString(call.body->dump()) : QByteArray();
    HttpRequest next{call.method, _prepare(call), body};
    // Whether `this` may still be used after a wait.
    const Lifetime::Watch client = _lifetime.watch();
    const auto timeoutMs = _settings.requestTimeout.count();
    // Set by the first 401 and never cleared, so redirects in between do not allow a second
    // repeat.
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

    // Each pass sends one request and ends in a result, an exception or a new `next`. The count
    // allows 50 further passes: with only redirects, the answer to the 51st request is no longer
    // followed and its 3xx status raises HttpFailure. The repeat after a 401 takes one of the 50
    // as well.
    for (int redirects = 0;; ++redirects) {
        // The next request, when there is one, is made from this one.
        const HttpRequest sent = std::move(next);
        const HttpAnswer answer = co_await _transport->send(sent);

        // Only locals from here on when the client is gone.
        if (answer.aborted || client.ended()) {
            details.transportError = "request aborted";
            throw failure();
        }
        if (answer.http2 && !_http2Logged) {
            _http2Logged = true;
            printToLog("The service answers over HTTP/2");
        }
        answeredFrom = answer.url;
        const std::optional<int> status = answer.status;
        if (status && isRedirect(*status) && redirects < kMaxRedirects) {
            const QUrl target = redirectTarget(answer);
            // A redirect that must not be followed falls through to the status check and fails
            // with its 3xx status.
            if (target.isValid()) {
                next = HttpRequest{sent.method, redirectedRequest(sent.request, target), sent.body};
                // 303 turns every method into GET, 301 and 302 only POST; 307 and 308 repeat the
                // method and body unchanged.
                if (*status == 303 || ((*status == 301 || *status == 302) && sent.method == "POST")) {
                    next.method = "GET";
                    next.body.clear();
                }
                continue;
            }
        }
        if (status == 401 && !repeated) {
            // Sent once more at most: a token refused right after its renewal stays refused.
            repeated = true;
            // The token is taken from the request really sent. After a redirect to another origin
            // it has none, and the interceptor then answers false without a refresh.
            const bool renewed = co_await _interceptor.renewAfterRefusal(
                call.path, sent.request.rawHeader("Authorization"));
            // Renewal may outlast the client, and _prepare needs it alive. In that case the call
            // fails with the 401 already received, using locals only.
            if (renewed && !client.ended()) {
                // Goes back to the operation's own address, even when the 401 came from a redirect
                // target.
                next = HttpRequest{call.method, _prepare(call), body};
                answeredFrom.clear();
                continue;
            }
        }
        // Tested before the transport error, so a 500 whose body broke off is reported by its
        // status.
        if (status && (*status < 200 || *status > 299)) {
            details.status = *status;
            bool isSeconds = false;
            // Only a plain count of seconds is taken: "120" gives 120, while a date or a negative
            // number leaves the field unset.
            const int retryAfter = answer.retryAfter.trimmed().toInt(&isSeconds);
            if (isSeconds && retryAfter >= 0) details.retryAfterSeconds = retryAfter;
            // The last argument turns exceptions off. A body that is not JSON is then marked
            // discarded and kept as null, so it cannot hide the status.
            details.body = Json::parse(answer.body.begin(), answer.body.end(), nullptr, false);
            if (details.body.is_discarded()) details.body = nullptr;
            throw failure();
        }
        // A 200 with a transport error is a failure too: its body may be cut short.
        if (!status || !answer.transportError.empty()) {
            details.timedOut = answer.timedOut;
            details.transportError =
                details.timedOut ? "nothing received for " + std::to_string(timeoutMs) + " ms"
                                 : answer.transportError;
            throw failure();
        }

        // An empty body is not JSON either, so even a successful status without content raises
        // DecodingFailure.
        Json parsed = Json::parse(answer.body.begin(), answer.body.end(), nullptr, false);
        if (parsed.is_discarded()) {
            throw DecodingFailure("Unexpected answer of " + describeCall(call.method, requestUrl) +
                                  ": not JSON");
        }
        co_return parsed;
    }
}

QCoro::Task<ResponseData<AuthResponseData>> ApiService::login(AuthRequest request) {
    Call call{"POST", "v1/tokens", {}, request.toJson()};
    // Has to be made before the move in the next statement, which empties `call`; the other record
    // operations follow the same order.
    const std::string where = describeCall(call.method, _settings.apiBaseUrl + call.path);
    const Json body = co_await _send(std::move(call));
    co_return unwrap<AuthResponseData>(body, where, requiredRecord<AuthResponseData>);
}

QCoro::Task<ResponseData<AuthResponseData>> ApiService::refresh(
    std::optional<std::string> refreshToken) {
    // Without a body _send passes an empty byte array, and the token travels in the header alone.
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
    // The id and the licence both go into the path, so the body holds only the prompt and the
    // sampling values.
    Call call{"POST",
              "v1/licenses/" + std::to_string(licenseId) + "/apps/zelko/ai/models/" +
                  pathSegment(modelId) + "/generateMessage",
              {},
              request.toJson()};
    co_return co_await _send(std::move(call));
}

}  // namespace talvora
