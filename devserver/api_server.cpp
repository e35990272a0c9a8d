/*
 * Turns each HTTP request on the loopback port into one response. handleRequest copies the Qt
 * request into an HttpRequest, turns away upgrades and oversized bodies at once, takes a matching
 * fault and calls _answer, directly or after a delay. _answer lets the fault decide the response
 * or asks route, which picks a handler by path segments and falls back to the cabinet pages.
 * Handlers return an HttpResponse and leave the socket to _answer; a helper that refuses a request
 * hands its error back through an output parameter. Accounts, library, editor, faults and
 * real-time server are held by reference and must outlive this object.
 */
#include "api_server.h"

#include "answer_composer.h"
#include "demo_accounts.h"
#include "pusher_signature.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHttpServerRequest>
#include <QRegularExpression>
#include <QTimer>

namespace talvora::devserver {

using json = nlohmann::ordered_json;

namespace {

// The handlers compare methods as text, and the same text goes into the signature check and the
// log. A method without a case becomes "OTHER", which matches no handler and so ends as a 405 or
// 404.
QByteArray methodText(QHttpServerRequest::Method method) {
    switch (method) {
        case QHttpServerRequest::Method::Get: return "GET";
        case QHttpServerRequest::Method::Put: return "PUT";
        case QHttpServerRequest::Method::Delete: return "DELETE";
        case QHttpServerRequest::Method::Post: return "POST";
        case QHttpServerRequest::Method::Head: return "HEAD";
        case QHttpServerRequest::Method::Options: return "OPTIONS";
        case QHttpServerRequest::Method::Patch: return "PATCH";
        default: return "OTHER";
    }
}

// At most 18 digits are accepted because the largest qint64 has 19, so the conversion cannot
// overflow. "42" gives 42, while "", "-5" and "4x" give no value, which callers turn into a 404.
std::optional<qint64> idOf(const QString& text) {
    static const QRegularExpression digits(R"(^\d{1,18}$)");
    if (!digits.match(text).hasMatch()) return std::nullopt;
    return text.toLongLong();
}

// Parses a JSON request body; an empty body counts as an empty object.
std::optional<json> jsonBody(const HttpRequest& request, HttpResponse& refusal) {
    if (request.body.trimmed().isEmpty()) return json::object();
    // The last argument switches parse exceptions off; bad text then yields a discarded value,
    // tested next.
    json body = json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
    if (body.is_discarded()) {
        refusal = HttpResponse::error(400, "Malformed JSON body.");
        return std::nullopt;
    }
    // Arrays and bare values stop here, so callers can use contains() and look up keys without
    // checking the type again.
    if (!body.is_object()) {
        refusal = HttpResponse::error(400, "The body must be a JSON object.");
        return std::nullopt;
    }
    return body;
}

// A failure keeps the status and message chosen by the editor. A success adds the delivered value
// beside the record, which is why it is put together here and not through envelope().
HttpResponse editorAnswer(const LibraryEditor::Result& result) {
    if (!result.ok) return HttpResponse::error(result.status, result.message);
    return HttpResponse::json(200, json{{"success", true}, {"data", result.record}, {"delivered", result.delivered}});
}

const HttpResponse kMethodNotAllowed = HttpResponse::error(405, "Method not allowed.");

}  // namespace

// The cabinet pages get the same accounts, store and editor, so a change made through the admin
// API shows up on the pages and the other way round.
ApiServer::ApiServer(const ServerOptions& options, AccountRegistry& accounts, LibraryStore& store,
                     LibraryEditor& editor, FaultSwitches& faults, RealtimeServer& realtime, QObject* parent)
    : QAbstractHttpServer(parent),
      _options(options),
      _accounts(accounts),
      _store(store),
      _editor(editor),
      _faults(faults),
      _realtime(realtime),
      _cabinet(options, accounts, store, editor) {}

// The base address is set after listening because port 0 lets the system choose, and the links in
// the update feed need the port that was really opened.
quint16 ApiServer::start(quint16 port) {
    _port = listen(QHostAddress::LocalHost, port);
    _cabinet.setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(_port));
    return _port;
}

bool ApiServer::handleRequest(const QHttpServerRequest& raw, QTcpSocket* socket) {
    HttpRequest request;
    request.method = methodText(raw.method());
    request.path = raw.url().path();
    request.query = raw.query();
    // Names are stored in lower case because header names are case-insensitive and the lookups
    // here use lower-case keys. If a name is repeated, the last value stays.
    for (const auto& [name, value] : raw.headers()) request.headers[name.toLower()] = value;
    request.body = raw.body();

    // The client may hang up during a delay. A QPointer turns null when the socket is destroyed,
    // which a plain pointer would not show.
    QPointer<QTcpSocket> guarded(socket);
    // The presence of an Upgrade header is enough, whatever protocol it names. The check comes
    // before the fault switches, so such a request does not reach them.
    if (!request.header("upgrade").isEmpty()) {
        // The real-time endpoint has a port of its own.
        if (_log) _log(QString::fromLatin1(request.method) + ' ' + request.path + " 400 (upgrade)");
        socket->write(HttpResponse::error(400, "Connect to the real-time port.").serialise(false));
        socket->disconnectFromHost();
        return true;
    }
    // A body of exactly maxBodyBytes still passes; one byte more is refused.
    if (request.body.size() > _options.maxBodyBytes) {
        // Answer and hang up: the rest of an oversized upload is not worth reading.
        HttpResponse response = HttpResponse::error(413, "The request body is too large.");
        if (_log) _log(QString::fromLatin1(request.method) + ' ' + request.path + " 413");
        socket->write(response.serialise(false));
        socket->disconnectFromHost();
        return true;
    }

    // The fault is picked on arrival, before the delay, so with several requests under way it is
    // the order of arrival that decides which one gets it.
    std::optional<Fault> fault = _faults.take(request.path.toStdString(), request.body.toStdString());
    int delayMs = fault ? fault->delayMs : 0;
    // Both delays add up: a fault of 2000 ms on a generateMessage request with generateDelayMs at
    // 500 answers after 2500 ms.
    if (request.path.endsWith(QStringLiteral("/generateMessage"))) delayMs += _options.generateDelayMs;
    if (delayMs > 0) {
        // The lambda holds copies because the local request is gone once this function returns.
        // Passing this as context drops the call if the server is destroyed first. A timer also
        // keeps the event loop free for other requests, which a sleep would block.
        QTimer::singleShot(delayMs, this, [this, request, guarded, fault] { _answer(request, guarded, fault); });
    } else {
        _answer(request, guarded, fault);
    }
    // True claims the request even if its answer is still waiting on the timer; false would make
    // Qt call missingHandler and answer it a second time.
    return true;
}

// Fallback for requests that handleRequest does not claim. It closes the connection after the 404,
// where _answer may keep it open.
void ApiServer::missingHandler(const QHttpServerRequest& raw, QTcpSocket* socket) {
    if (socket->state() != QAbstractSocket::ConnectedState) return;  // already answered and closing
    socket->write(HttpResponse::error(404, "Not found.").serialise(false));
    socket->disconnectFromHost();
    if (_log) _log(QString::fromLatin1(methodText(raw.method())) + ' ' + raw.url().path() + " 404");
}

// Builds the response from the first source that applies: a fault status, a fault with null data,
// then route. The first two skip route, so the request changes nothing in the accounts or the
// library.
void ApiServer::_answer(const HttpRequest& request, QPointer<QTcpSocket> socket, std::optional<Fault> fault) {
    HttpResponse response;
    // Status 0 means the fault sets no status. A fault with only a delay or the malformed flag
    // therefore still gets its response from route.
    if (fault && fault->status != 0) {
        response = HttpResponse::error(fault->status, "Fault switch: status " + std::to_string(fault->status) + ".");
    } else if (fault && fault->nullData) {
        response = HttpResponse::envelope(nullptr);
    } else {
        // Handlers may throw, for instance when a JSON value has an unexpected type. An exception
        // must not travel into Qt's event loop, so it becomes a 500 here.
        try {
            response = route(request);
        } catch (const std::exception& failure) {
            response = HttpResponse::error(500, std::string("Internal error: ") + failure.what());
        }
    }
    // This runs after route, so the request has taken effect even though its answer is unreadable.
    // Only the body changes; the status stays. A body of 30 bytes is cut to 15, and at least one
    // byte is asked for.
    if (fault && fault->malformed) {
        // Cut the body short: still text, no longer JSON.
        response.body = response.body.left(std::max<qsizetype>(1, response.body.size() / 2));
        // A short body such as "{}" is halved to a lone brace, which is replaced by a longer
        // broken start.
        if (response.body == "{") response.body = "{\"success\": tru";
    }
    // Logged before the socket check, so a request whose client has already gone still leaves a
    // line.
    if (_log) _log(QString::fromLatin1(request.method) + ' ' + request.path + ' ' + QString::number(response.status));
    // The socket may have been destroyed or closed during the delay.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) return;
    const bool keepAlive = !request.wantsClose();
    socket->write(response.serialise(keepAlive));
    // disconnectFromHost sends what is still buffered before it closes, so the response just
    // written is not lost.
    if (!keepAlive) socket->disconnectFromHost();
}

// The whole Authorization value goes to the registry as the token; no scheme prefix is removed
// here. On failure the refusal is filled and no id is returned, so callers must test the result
// before using it.
std::optional<qint64> ApiServer::_authorise(const HttpRequest& request, HttpResponse& refusal) const {
    const QByteArray token = request.header("authorization");
    if (token.isEmpty()) {
        refusal = HttpResponse::error(401, "Unauthenticated.");
        return std::nullopt;
    }
    qint64 userId = 0;
    // userId counts only when the check says valid. Expired and unknown tokens get different
    // messages, so a client can tell when a refresh is worth trying.
    switch (_accounts.check(token.toStdString(), &userId)) {
        case TokenCheck::valid: return userId;
        case TokenCheck::expired: refusal = HttpResponse::error(401, "Token expired."); break;
        case TokenCheck::unknown: refusal = HttpResponse::error(401, "Invalid token."); break;
    }
    return std::nullopt;
}

// The order of the branches matters: routes that bring their own credentials come first, then the
// token check for the rest of v1 and admin, and last the cabinet pages, which rely on a session
// cookie.
HttpResponse ApiServer::route(const HttpRequest& request) {
    const auto s = request.segments();
    const QByteArray& m = request.method;

    // These two calls must work without an access token, as they are how a client gets one. Other
    // paths below v1/tokens fall through to the token check and end as 401 or 404.
    if (s.size() >= 2 && s[0] == "v1" && s[1] == "tokens") {
        if (s.size() == 2) return m == "POST" ? _signIn(request) : kMethodNotAllowed;
        if (s.size() == 3 && s[2] == "refresh") return m == "POST" ? _refresh(request) : kMethodNotAllowed;
    }
    // This route checks the token itself because it answers 403 where _authorise would answer 401.
    if (s.size() == 2 && s[0] == "broadcasting" && s[1] == "auth")
        return m == "POST" ? _broadcastingAuth(request) : kMethodNotAllowed;
    // Server-to-server calls are checked by app key and signature, not by a user's token.
    if (!s.empty() && s[0] == "apps") return _triggerApi(request, s);

    const bool api = !s.empty() && (s[0] == "v1" || s[0] == "admin");
    // The token is checked before the rest of the path, so an unknown path gives 401 without a
    // valid token and 404 with one.
    if (api) {
        HttpResponse refusal;
        const auto userId = _authorise(request, refusal);
        if (!userId) return refusal;
        if (s[0] == "admin") {
            // The test surface acts for any user, so only an administrator's token opens it.
            const Account* caller = _accounts.findById(*userId);
            // The flag is read from the account on each request, not from the token. A token whose
            // account cannot be found is refused as well.
            if (!caller || !caller->admin) return HttpResponse::error(403, "Administrators only.");
            return _admin(request, s, *userId);
        }
        if (s.size() >= 2 && s[1] == "quickResponseLists") return _library(request, s, *userId);
        if (s.size() >= 2 && s[1] == "licenses") return _ai(request, s, *userId);
        return HttpResponse::error(404, "Not found.");
    }
    // No value means that the pages do not know the path, and the general 404 follows.
    if (auto page = _cabinet.handle(request)) return *page;
    return HttpResponse::error(404, "Not found.");
}

// Checks run from the shape of the body to the credentials and then the state of the account.
// Tokens are issued only after the last of them.
HttpResponse ApiServer::_signIn(const HttpRequest& request) {
    HttpResponse refusal;
    const auto body = jsonBody(request, refusal);
    if (!body) return refusal;
    // Both fields are checked before the account lookup, and a missing field gets a different
    // message from one of the wrong type.
    for (const char* key : {"email", "password"}) {
        if (!body->contains(key)) return HttpResponse::error(422, std::string("The ") + key + " field is required.");
        if (!(*body)[key].is_string()) return HttpResponse::error(422, std::string("The ") + key + " field must be a string.");
    }
    if (body->contains("appId") && !(*body)["appId"].is_string())
        return HttpResponse::error(422, "The appId field must be a string.");
    const Account* account = _accounts.findByEmail((*body)["email"].get<std::string>());
    // An unknown address and a wrong password share one answer, so its text does not tell which of
    // the two was wrong.
    if (!account || !constantTimeEquals(account->password, (*body)["password"].get<std::string>()))
        return HttpResponse::error(401, "Invalid e-mail or password.");
    // Tested after the password, so only someone who knows it learns of the suspension. The reply
    // has the same keys as a normal sign-in but empty tokens and null end times, and the false
    // argument marks it as unsuccessful.
    if (account->suspended) {
        return HttpResponse::envelope(json{{"cabinetUserId", account->userId},
                                           {"accessToken", ""},
                                           {"accessTokenEndTime", nullptr},
                                           {"refreshToken", ""},
                                           {"refreshTokenEndTime", nullptr},
                                           {"cabinetUserIsAdmin", false}},
                                      false);
    }
    const IssuedTokens tokens = _accounts.issue(account->userId);
    return HttpResponse::envelope(json{{"cabinetUserId", tokens.userId},
                                       {"accessToken", tokens.accessToken},
                                       {"accessTokenEndTime", tokens.accessTokenEndTime},
                                       {"refreshToken", tokens.refreshToken},
                                       {"refreshTokenEndTime", tokens.refreshTokenEndTime},
                                       {"cabinetUserIsAdmin", account->admin}});
}

// Works from the Refresh header alone; the body is not read. The registry reports through why
// whether a refused token was expired or unknown.
HttpResponse ApiServer::_refresh(const HttpRequest& request) {
    const QByteArray refreshToken = request.header("refresh");
    if (refreshToken.isEmpty()) return HttpResponse::error(401, "The Refresh header is required.");
    TokenCheck why = TokenCheck::unknown;
    const auto tokens = _accounts.refresh(refreshToken.toStdString(), &why);
    if (!tokens)
        return HttpResponse::error(401, why == TokenCheck::expired ? "Refresh token expired." : "Invalid refresh token.");
    // The new tokens carry only the user id, so the administrator flag is looked up again. If the
    // account is not found, the flag is false.
    const Account* account = _accounts.findById(tokens->userId);
    return HttpResponse::envelope(json{{"cabinetUserId", tokens->userId},
                                       {"accessToken", tokens->accessToken},
                                       {"accessTokenEndTime", tokens->accessTokenEndTime},
                                       {"refreshToken", tokens->refreshToken},
                                       {"refreshTokenEndTime", tokens->refreshTokenEndTime},
                                       {"cabinetUserIsAdmin", account && account->admin}});
}

// Read-only view of the caller's library; changes go through _admin or the cabinet pages. The
// segments are v1, quickResponseLists, list id, quickResponses, item id.
HttpResponse ApiServer::_library(const HttpRequest& request, const std::vector<QString>& s, qint64 userId) {
    if (request.method != "GET") return kMethodNotAllowed;
    if (s.size() == 2) {
        json data = json::array();
        for (const auto& list : _store.lists(userId)) data.push_back(LibraryStore::listJson(list));
        return HttpResponse::envelope(data);
    }
    const auto listId = idOf(s[2]);
    if (!listId) return HttpResponse::error(404, "Not found.");
    // The caller's id is part of the lookup, so a list id alone is not enough to reach a list.
    const LibraryList* list = _store.findList(userId, *listId);
    // A path that ends at the list id has no handler of its own and drops to the last 404.
    if (s.size() >= 4 && s[3] == "quickResponses" && s.size() <= 5) {
        if (!list) return HttpResponse::error(404, "Quick response list not found.");
        if (s.size() == 4) {
            json data = json::array();
            // The listing holds summaries; the detail form is given only for a single item, below.
            for (const auto& item : list->items) data.push_back(LibraryStore::itemSummaryJson(item));
            return HttpResponse::envelope(data);
        }
        const auto itemId = idOf(s[4]);
        // A malformed item id becomes null and so gets the same 404 as an item that is not there.
        const LibraryItem* item = itemId ? _store.findItem(userId, *listId, *itemId) : nullptr;
        if (!item) return HttpResponse::error(404, "Quick response not found.");
        return HttpResponse::envelope(LibraryStore::itemDetailJson(*list, *item));
    }
    return HttpResponse::error(404, "Not found.");
}

// Lists the caller's licences and the models of a licence's bot, and answers a chat question.
// Licence, path, bot, model and body are checked in that order, each with its own error.
HttpResponse ApiServer::_ai(const HttpRequest& request, const std::vector<QString>& s, qint64 userId) {
    const Account* account = _accounts.findById(userId);
    if (!account) return HttpResponse::error(404, "Account not found.");
    if (s.size() == 2) {
        if (request.method != "GET") return kMethodNotAllowed;
        return HttpResponse::envelope(account->licenses);
    }
    // v1/licenses/{id}/apps/zelko/ai/models[/{model}/generateMessage]
    const auto licenseId = idOf(s[2]);
    // The size test comes first because the comparisons read up to s[6].
    const bool modelsPath = s.size() >= 7 && s[3] == "apps" && s[4] == "zelko" && s[5] == "ai" && s[6] == "models";
    // Seven segments list the models and nine ask one of them. Eight, a model without an action,
    // is a 404.
    if (!licenseId || !modelsPath || (s.size() != 7 && s.size() != 9) || (s.size() == 9 && s[8] != "generateMessage"))
        return HttpResponse::error(404, "Not found.");
    // Null means the licence has no bot, while an empty array is a bot without models and is
    // listed with a total of 0. This local value must stay alive below, because model points into
    // it.
    const json models = botModels(*account, *licenseId);
    if (models.is_null()) return HttpResponse::error(404, "This licence has no AI bot.");
    if (s.size() == 7) {
        if (request.method != "GET") return kMethodNotAllowed;
        return HttpResponse::envelope(json{{"items", models}, {"total", models.size()}});
    }
    if (request.method != "POST") return kMethodNotAllowed;
    const std::string modelId = s[7].toStdString();
    const json* model = nullptr;
    // The loop does not stop at a match, so if an id occurs twice the last entry is used.
    for (const auto& candidate : models) {
        if (candidate["id"] == modelId) model = &candidate;
    }
    if (!model) return HttpResponse::error(404, "Model not found.");
    HttpResponse refusal;
    const auto body = jsonBody(request, refusal);
    if (!body) return refusal;
    if (!body->contains("chat") || !(*body)["chat"].is_array() || (*body)["chat"].empty())
        return HttpResponse::error(422, "The chat field must be a non-empty array.");
    std::string prompt;
    // Every message is checked, but each pass overwrites the prompt. A chat of "Hello" and then
    // "Opening hours?" is answered for "Opening hours?" alone. A role may be left out but must be
    // text if given.
    for (const auto& message : (*body)["chat"]) {
        if (!message.is_object() || !message.contains("content") || !message["content"].is_string() ||
            (message.contains("role") && !message["role"].is_string()))
            return HttpResponse::error(422, "Every chat message needs a text content.");
        prompt = message["content"].get<std::string>();  // the last message is the question
    }
    // These settings are optional, and only their type is checked; they are not handed to the
    // composer.
    for (const char* key : {"temperature", "topP", "presencePenalty", "frequencyPenalty", "maxLength"}) {
        if (body->contains(key) && !(*body)[key].is_number())
            return HttpResponse::error(422, std::string("The ") + key + " field must be a number.");
    }
    // Only the last message must hold more than white space; it goes to the composer untrimmed.
    if (QString::fromStdString(prompt).trimmed().isEmpty()) return HttpResponse::error(422, "The question is empty.");
    const std::string answer =
        AnswerComposer::compose(prompt, _store.lists(userId), (*model)["modelName"].get<std::string>());
    return HttpResponse::envelope(json{{"responseMessage", answer}, {"model", modelId}});
}

// Signs a user's request to join a channel of the real-time server. The signature is given only
// for the user's own channel and ties it to one socket id.
HttpResponse ApiServer::_broadcastingAuth(const HttpRequest& request) {
    const QByteArray token = request.header("authorization");
    qint64 userId = 0;
    if (token.isEmpty() || _accounts.check(token.toStdString(), &userId) != TokenCheck::valid)
        return HttpResponse::error(403, "The token is missing, invalid or expired.");
    QString socketId, channel;
    // Testing the start of the value lets a charset suffix through. Any other content type is read
    // as a form. A JSON field that is missing or not text leaves its string empty, and the checks
    // below refuse it.
    if (request.header("content-type").startsWith("application/json")) {
        HttpResponse refusal;
        const auto body = jsonBody(request, refusal);
        if (!body) return refusal;
        if (body->contains("socket_id") && (*body)["socket_id"].is_string())
            socketId = QString::fromStdString((*body)["socket_id"].get<std::string>());
        if (body->contains("channel_name") && (*body)["channel_name"].is_string())
            channel = QString::fromStdString((*body)["channel_name"].get<std::string>());
    } else {
        const QUrlQuery form = request.form();
        socketId = form.queryItemValue("socket_id", QUrl::FullyDecoded);
        channel = form.queryItemValue("channel_name", QUrl::FullyDecoded);
    }
    // A socket id is two numbers joined by a dot, such as 1234.5678. It is checked before it
    // becomes part of the signed data.
    static const QRegularExpression socketPattern(R"(^\d+\.\d+$)");
    if (!socketPattern.match(socketId).hasMatch()) return HttpResponse::error(400, "Invalid socket_id.");
    if (channel.isEmpty()) return HttpResponse::error(400, "The channel_name field is required.");
    // The expected name comes from the same function that the admin drop call uses for a user id,
    // so the naming rule stays in one place.
    if (channel.toStdString() != LibraryEditor::channelOf(userId))
        return HttpResponse::error(403, "This channel does not belong to you.");
    // The auth value stands at the top level of the reply, without the envelope used by the v1
    // calls.
    return HttpResponse::json(
        200, json{{"auth", channelAuth(_options.appKey, _options.appSecret, socketId.toStdString(), channel.toStdString())}});
}

// Publishes an event for a caller that knows the app's key and secret. The body is parsed only
// after key, time, body hash and signature have all passed.
HttpResponse ApiServer::_triggerApi(const HttpRequest& request, const std::vector<QString>& s) {
    if (s.size() != 3 || s[2] != "events") return HttpResponse::error(404, "Not found.");
    if (s[1].toStdString() != _options.appId) return HttpResponse::error(404, "Unknown app.");
    if (request.method != "POST") return kMethodNotAllowed;
    if (request.query.queryItemValue("auth_key").toStdString() != _options.appKey)
        return HttpResponse::error(401, "Unknown auth_key.");
    bool ok = false;
    const qint64 timestamp = request.query.queryItemValue("auth_timestamp").toLongLong(&ok);
    // The limit works both ways: 600 seconds early or late still passes, 601 does not. A missing
    // or non-numeric timestamp gets the same error.
    if (!ok || std::llabs(QDateTime::currentSecsSinceEpoch() - timestamp) > 600)
        return HttpResponse::error(401, "Timestamp expired: given a timestamp outside 600 seconds of the server time.");
    // The signature check below is given the method, path and query but not the body. The body is
    // tied to the signature only through body_md5, so both checks are needed. The hash is compared
    // as lower-case hex.
    const QByteArray md5 = QCryptographicHash::hash(request.body, QCryptographicHash::Md5).toHex();
    if (request.query.queryItemValue("body_md5").toLatin1() != md5) return HttpResponse::error(401, "Wrong body_md5.");
    QString error;
    if (!verifyApiSignature(_options.appSecret, request.method, request.path, request.query, error))
        return HttpResponse::error(401, error.toStdString());
    HttpResponse refusal;
    const auto body = jsonBody(request, refusal);
    if (!body) return refusal;
    // Data must already be text; a sender with an object has to serialise it first.
    if (!body->contains("name") || !(*body)["name"].is_string() || !body->contains("data") || !(*body)["data"].is_string())
        return HttpResponse::error(400, "An event needs a name and data given as text.");
    std::vector<std::string> channels;
    // An array in channels wins over channel, which is read only when no such array is given.
    if (body->contains("channels") && (*body)["channels"].is_array()) {
        for (const auto& channel : (*body)["channels"]) {
            if (!channel.is_string()) return HttpResponse::error(400, "Channel names are texts.");
            channels.push_back(channel.get<std::string>());
        }
    } else if (body->contains("channel") && (*body)["channel"].is_string()) {
        channels.push_back((*body)["channel"].get<std::string>());
    }
    // The count is checked before the first publish, so a refused request sends nothing. An empty
    // channels array is refused here even if channel is also given.
    if (channels.empty() || channels.size() > 100) return HttpResponse::error(400, "Give between 1 and 100 channels.");
    // A channel named twice gets the event twice.
    for (const auto& channel : channels) _realtime.publish(channel, (*body)["name"], (*body)["data"]);
    return HttpResponse::json(200, json::object());
}

// Control surface for tests. route has already made sure that the caller is an administrator, so
// there is no further check here; callerId only serves the "me" shortcut.
HttpResponse ApiServer::_admin(const HttpRequest& request, const std::vector<QString>& s, qint64 callerId) {
    const QByteArray& m = request.method;
    HttpResponse refusal;
    // admin/faults
    if (s.size() == 2 && s[1] == "faults") {
        if (m == "GET") {
            json list = json::array();
            for (const auto& fault : _faults.faults()) list.push_back(fault.toJson());
            return HttpResponse::envelope(list);
        }
        if (m == "DELETE") {
            _faults.clear();
            return HttpResponse::envelope(json::object());
        }
        if (m != "POST") return kMethodNotAllowed;
        const auto body = jsonBody(request, refusal);
        if (!body) return refusal;
        std::string error;
        // The error text is filled when the fields do not fit and is passed on as the 422 message.
        auto fault = FaultSwitches::fromJson(*body, error);
        if (!fault) return HttpResponse::error(422, error);
        _faults.add(*fault);
        // The reply is built from the parsed fault, not from the body, so the caller sees how its
        // fields were understood.
        return HttpResponse::envelope(fault->toJson());
    }
    // admin/realtime/{drop|refuse|events|status}
    if (s.size() == 3 && s[1] == "realtime") {
        // Status is the only GET here. A GET on the other actions is a 405, while a POST to status
        // runs through to the 404 below.
        if (s[2] == "status" && m == "GET") {
            const std::string channel = request.query.queryItemValue("channel").toStdString();
            // Without a channel the subscriber count is 0 and the server is not asked.
            return HttpResponse::envelope(json{{"connections", _realtime.connectionCount()},
                                               {"subscribers", channel.empty() ? 0 : _realtime.subscriberCount(channel)}});
        }
        if (m != "POST") return kMethodNotAllowed;
        const auto body = jsonBody(request, refusal);
        if (!body) return refusal;
        // Reading a missing or mistyped field throws. Catching it here gives a 422; otherwise
        // _answer would turn it into a 500.
        try {
            if (s[2] == "drop") {
                std::string channel = body->value("channel", std::string());
                // A userId wins over a channel given in the same body.
                if (body->contains("userId")) channel = LibraryEditor::channelOf((*body)["userId"].get<qint64>());
                const int code = body->value("closeCode", 4200);
                // Zero is allowed as a special value beside the range, so 0, 1000 and 4999 pass
                // while 999 and 5000 do not.
                if (code != 0 && (code < 1000 || code > 4999)) return HttpResponse::error(422, "closeCode is 0 or 1000-4999.");
                return HttpResponse::envelope(json{{"dropped", _realtime.drop(channel, code)}});
            }
            if (s[2] == "refuse") {
                const int count = body->value("count", 1);
                if (count < 0) return HttpResponse::error(422, "count must not be negative.");
                _realtime.refuseSubscriptions(count);
                return HttpResponse::envelope(json{{"count", count}});
            }
            if (s[2] == "events") {
                const std::string channel = body->at("channel").get<std::string>();
                const std::string event = body->at("event").get<std::string>();
                const json& data = body->at("data");
                // Text is sent as it is, and other JSON is serialised, because publish takes text:
                // the object {"a":1} goes out as those characters.
                const std::string text = data.is_string() ? data.get<std::string>() : data.dump();
                return HttpResponse::envelope(json{{"delivered", _realtime.publish(channel, event, text)}});
            }
        } catch (const json::exception&) {
            return HttpResponse::error(422, "Missing or mistyped fields.");
        }
        return HttpResponse::error(404, "Not found.");
    }
    // admin/users/{userId}/quickResponseLists[/{listId}[/quickResponses[/{itemId}]]]
    if (s.size() >= 4 && s[1] == "users" && s[3] == "quickResponseLists" && s.size() <= 7) {
        // "me" stands for the caller. The user must exist before the editor is called for any
        // change.
        const auto userId = s[2] == "me" ? std::optional<qint64>(callerId) : idOf(s[2]);
        if (!userId || !_accounts.findById(*userId)) return HttpResponse::error(404, "User not found.");
        const bool edit = m == "PUT" || m == "PATCH";
        // Filled for POST, PUT and PATCH, which are the only methods that read *body below. A
        // DELETE leaves it empty, so a new branch must not read it for other methods.
        std::optional<json> body;
        if (m == "POST" || edit) {
            body = jsonBody(request, refusal);
            if (!body) return refusal;
        }
        // The number of segments picks the target: 4 is the set of lists, 5 one list, 6 the items
        // of a list and 7 one item.
        if (s.size() == 4) return m == "POST" ? editorAnswer(_editor.createList(*userId, *body)) : kMethodNotAllowed;
        const auto listId = idOf(s[4]);
        if (!listId) return HttpResponse::error(404, "Quick response list not found.");
        if (s.size() == 5) {
            if (edit) return editorAnswer(_editor.editList(*userId, *listId, *body));
            if (m == "DELETE") return editorAnswer(_editor.destroyList(*userId, *listId));
            return kMethodNotAllowed;
        }
        // The branches above have returned for 4 and 5 segments, so s[5] exists here.
        if (s[5] != "quickResponses") return HttpResponse::error(404, "Not found.");
        if (s.size() == 6) return m == "POST" ? editorAnswer(_editor.createItem(*userId, *listId, *body)) : kMethodNotAllowed;
        const auto itemId = idOf(s[6]);
        if (!itemId) return HttpResponse::error(404, "Quick response not found.");
        if (edit) return editorAnswer(_editor.editItem(*userId, *listId, *itemId, *body));
        if (m == "DELETE") return editorAnswer(_editor.destroyItem(*userId, *listId, *itemId));
        return kMethodNotAllowed;
    }
    return HttpResponse::error(404, "Not found.");
}

}  // namespace talvora::devserver
