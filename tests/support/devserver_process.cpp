/*
 * Starts a local server as a child process, learns its ports and demo account from what it prints,
 * and talks to it over blocking HTTP calls. The constructor turns the event loop until the demo
 * account line has been read, so a QCoreApplication must exist first. After that the parsed ports
 * feed the URLs and build settings, and the REST calls go through one sending function to the
 * plain HTTP port. The admin helpers add the demo account's token, signing in when none is cached
 * yet.
 */
#include "devserver_process.h"

#include "test_support.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

namespace talvora::test {

namespace {

// An empty variable counts as unset; both fall back to the directory of the running executable.
QString serverProgram() {
    QString dir = qEnvironmentVariable("TALVORA_BIN_DIR");
    if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath();
    return dir + QStringLiteral("/talvora-devserver");
}

}  // namespace

// A failed start does not throw: it leaves a reason in error() and isRunning() false, so callers
// check one of them before sending requests.
DevServerProcess::DevServerProcess(QStringList extraArgs, int startTimeoutMs)
    : _process(std::make_unique<QProcess>()), _network(std::make_unique<QNetworkAccessManager>()) {
    // Stopping one short of the end guarantees a value after the flag. The arguments still reach
    // the child unchanged; this only keeps appSecret() in step with them, and the last of several
    // flags wins.
    for (int i = 0; i + 1 < extraArgs.size(); ++i) {
        if (extraArgs[i] == QStringLiteral("--app-secret")) _appSecret = extraArgs[i + 1];
    }
    const QString program = serverProgram();
    if (!QFileInfo(program).isExecutable()) {
        _error = "not found: " + program;
        return;
    }
    // Connected before the start so that no early output is missed.
    QObject::connect(_process.get(), &QProcess::readyReadStandardOutput, _process.get(), [this] { _readOutput(); });
    _process->setProgram(program);
    // Port 0 lets the system pick a free port, so servers can run side by side and the real
    // numbers come only from the printed lines.
    _process->setArguments(QStringList{"--api-port", "0", "--ws-port", "0"} + extraArgs);
    _process->setProcessChannelMode(QProcess::SeparateChannels);
    _process->start();
    // A child that exits early ends the wait too, instead of using up the whole timeout. That
    // makes `ready` true without a password, which is why the password is tested again below.
    const bool ready = spinUntil(
        [this] { return !_demoPassword.isEmpty() || _process->state() == QProcess::NotRunning; }, startTimeoutMs);
    if (!ready || _demoPassword.isEmpty()) {
        _error = "talvora-devserver did not start: " + QString::fromUtf8(_process->readAllStandardError()) +
                 QString::fromUtf8(_stdout);
        _process->kill();
        _process->waitForFinished(3000);
    }
}

// Signals are cut off before the kill, since output arriving during the wait would otherwise still
// call _readOutput() on an object being destroyed.
DevServerProcess::~DevServerProcess() {
    if (_process && _process->state() != QProcess::NotRunning) {
        _process->disconnect();
        _process->kill();
        _process->waitForFinished(5000);
    }
}

// Turns false again if the child dies later, although the ports stay known.
bool DevServerProcess::isRunning() const {
    return _process->state() == QProcess::Running && _apiPort != 0 && _wsPort != 0;
}

// Output arrives in chunks that may split a line, so the whole text so far is searched each time
// and a value once found is kept. The demo pattern demands the line end: a chunk ending in "demo
// account a b" matches nothing until the newline comes, so the password is not cut short.
void DevServerProcess::_readOutput() {
    _stdout += _process->readAllStandardOutput();
    static const QRegularExpression api(R"(api listening on http://127\.0\.0\.1:(\d+)/)");
    static const QRegularExpression ws(R"(realtime listening on ws://127\.0\.0\.1:(\d+)/app/(\S+))");
    static const QRegularExpression tls(
        R"(api listening on https://127\.0\.0\.1:(\d+)/ .*certificate authority ([^\n]+)\n)");
    static const QRegularExpression demo(R"(demo account (\S+) (\S+)\n)");
    const QString text = QString::fromUtf8(_stdout);
    if (_apiPort == 0) {
        if (auto m = api.match(text); m.hasMatch()) _apiPort = static_cast<quint16>(m.captured(1).toUInt());
    }
    if (_wsPort == 0) {
        if (auto m = ws.match(text); m.hasMatch()) {
            _wsPort = static_cast<quint16>(m.captured(1).toUInt());
            _appKey = m.captured(2);
        }
    }
    // Stays 0 unless the server prints an https line, and tlsBaseUrl() takes that 0 to mean no
    // TLS.
    if (_tlsPort == 0) {
        if (auto m = tls.match(text); m.hasMatch()) {
            _tlsPort = static_cast<quint16>(m.captured(1).toUInt());
            _caFile = m.captured(2);
        }
    }
    if (_demoPassword.isEmpty()) {
        if (auto m = demo.match(text); m.hasMatch()) {
            _demoEmail = m.captured(1);
            _demoPassword = m.captured(2);
        }
    }
}

QString DevServerProcess::apiBaseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(_apiPort); }

QString DevServerProcess::webCabinetUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(_apiPort); }

// Fields not set here keep the build's values. The appended paths begin with a slash because
// webCabinetUrl() ends without one.
BuildSettings DevServerProcess::buildSettings() const {
    BuildSettings settings = BuildSettings::fromBuild();
    settings.apiBaseUrl = apiBaseUrl().toStdString();
    settings.realtimeScheme = "ws";
    settings.realtimeHost = "127.0.0.1";
    settings.realtimePort = _wsPort;
    settings.appKey = _appKey.toStdString();
    settings.webCabinetUrl = webCabinetUrl().toStdString();
    settings.helpPageUrl = (webCabinetUrl() + "/ru/help/gpt-in-assistant/").toStdString();
    settings.updateFeedUrl = (webCabinetUrl() + "/update.xml").toStdString();
    return settings;
}

QString DevServerProcess::tlsBaseUrl() const {
    return _tlsPort == 0 ? QString() : QStringLiteral("https://127.0.0.1:%1/").arg(_tlsPort);
}

// Only the REST address and the trusted authority change; realtime stays on plain ws. Without a
// TLS port the REST address becomes empty.
BuildSettings DevServerProcess::tlsBuildSettings() const {
    BuildSettings settings = buildSettings();
    settings.apiBaseUrl = tlsBaseUrl().toStdString();
    settings.extraCaFile = _caFile.toStdString();
    return settings;
}

// HTTP header names ignore case. The first match wins, and a missing header looks the same as an
// empty one.
QByteArray DevServerReply::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

// A null body means no payload and no Content-Type, while an empty object is sent as "{}". The
// headers added here come after the caller's, and setting a name twice overwrites, so they replace
// a Content-Type or Authorization passed in `headers`.
DevServerReply DevServerProcess::request(const QByteArray& method, const QString& path, const nlohmann::json& body,
                                         const QString& token, const QList<QPair<QByteArray, QByteArray>>& headers,
                                         int timeoutMs) const {
    QList<QPair<QByteArray, QByteArray>> all = headers;
    QByteArray payload;
    if (!body.is_null()) {
        all.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        payload = QByteArray::fromStdString(body.dump());
    }
    if (!token.isEmpty()) all.append(qMakePair(QByteArray("Authorization"), token.toUtf8()));
    return send(method, path, payload, all, timeoutMs);
}

DevServerReply DevServerProcess::send(const QByteArray& method, const QString& path, const QByteArray& payload,
                                      const QList<QPair<QByteArray, QByteArray>>& headers, int timeoutMs) const {
    DevServerReply result;
    // The base already ends with a slash, so "/update.xml" and "update.xml" reach the same
    // address.
    const QString relative = path.startsWith('/') ? path.mid(1) : path;
    QNetworkRequest request(QUrl(apiBaseUrl() + relative));
    // Redirects are not followed, so a test sees the 3xx status and its Location header itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Cookies travel only where a test puts them.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto& [name, value] : headers) request.setRawHeader(name, value);
    std::unique_ptr<QNetworkReply> reply(_network->sendCustomRequest(request, method, payload));
    // On a timeout the result keeps its defaults: status 0, null body, no headers.
    if (!spinUntil([&] { return reply->isFinished(); }, timeoutMs)) {
        reply->abort();
        return result;
    }
    // A request that finishes without an HTTP answer, such as a refused connection, has no status
    // attribute and also gives 0.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.headers = reply->rawHeaderPairs();
    result.raw = reply->readAll();
    // Parsing is told not to throw. An empty or malformed body comes back as discarded and is
    // turned into null; `raw` still holds the bytes.
    result.body = nlohmann::json::parse(result.raw.constBegin(), result.raw.constEnd(), nullptr, false);
    if (result.body.is_discarded()) result.body = nullptr;
    return result;
}

DevServerReply DevServerProcess::signIn(const QString& email, const QString& password) const {
    return request("POST", "v1/tokens",
                   nlohmann::json{{"email", email.toStdString()}, {"password", password.toStdString()}, {"appId", "webchat"}});
}

// A refused sign-in leaves the cache empty, so the next call tries again and this one returns an
// empty string.
QString DevServerProcess::demoToken() {
    if (_token.isEmpty()) {
        const DevServerReply reply = signIn(_demoEmail, _demoPassword);
        if (reply.ok() && reply.body.is_object() && reply.body["data"].is_object())
            _token = QString::fromStdString(reply.body["data"].value("accessToken", std::string()));
    }
    return _token;
}

// Acts as the demo account whichever user the path names. With an empty token the request goes out
// without Authorization.
DevServerReply DevServerProcess::_admin(const QByteArray& method, const QString& path, const nlohmann::json& body) {
    return request(method, path, body, demoToken());
}

DevServerReply DevServerProcess::createList(qint64 userId, const nlohmann::json& fields) {
    return _admin("POST", QStringLiteral("admin/users/%1/quickResponseLists").arg(userId), fields);
}

DevServerReply DevServerProcess::editList(qint64 userId, qint64 listId, const nlohmann::json& fields) {
    // Each arg() fills the lowest marker left, so the order matters: user 1542 and list 7 give
    // "admin/users/1542/quickResponseLists/7".
    return _admin("PATCH", QStringLiteral("admin/users/%1/quickResponseLists/%2").arg(userId).arg(listId), fields);
}

DevServerReply DevServerProcess::deleteList(qint64 userId, qint64 listId) {
    return _admin("DELETE", QStringLiteral("admin/users/%1/quickResponseLists/%2").arg(userId).arg(listId));
}

DevServerReply DevServerProcess::createItem(qint64 userId, qint64 listId, const nlohmann::json& fields) {
    return _admin("POST", QStringLiteral("admin/users/%1/quickResponseLists/%2/quickResponses").arg(userId).arg(listId),
                  fields);
}

DevServerReply DevServerProcess::editItem(qint64 userId, qint64 listId, qint64 itemId, const nlohmann::json& fields) {
    return _admin("PATCH",
                  QStringLiteral("admin/users/%1/quickResponseLists/%2/quickResponses/%3").arg(userId).arg(listId).arg(itemId),
                  fields);
}

DevServerReply DevServerProcess::deleteItem(qint64 userId, qint64 listId, qint64 itemId) {
    return _admin("DELETE",
                  QStringLiteral("admin/users/%1/quickResponseLists/%2/quickResponses/%3").arg(userId).arg(listId).arg(itemId));
}

DevServerReply DevServerProcess::setFault(const nlohmann::json& fault) { return _admin("POST", "admin/faults", fault); }

DevServerReply DevServerProcess::clearFaults() { return _admin("DELETE", "admin/faults"); }

// User 0 is expressed by leaving the key out: the default call sends only closeCode 4200.
DevServerReply DevServerProcess::dropRealtime(qint64 userId, int closeCode) {
    nlohmann::json body{{"closeCode", closeCode}};
    if (userId != 0) body["userId"] = userId;
    return _admin("POST", "admin/realtime/drop", body);
}

DevServerReply DevServerProcess::refuseSubscriptions(int count) {
    return _admin("POST", "admin/realtime/refuse", nlohmann::json{{"count", count}});
}

DevServerReply DevServerProcess::triggerEvent(const QString& channel, const QString& event, const nlohmann::json& data) {
    return _admin("POST", "admin/realtime/events",
                  nlohmann::json{{"channel", channel.toStdString()}, {"event", event.toStdString()}, {"data", data}});
}

// Percent-encoding keeps characters such as & in a channel name from ending the query value. The
// result -1 means the count could not be read, as opposed to 0 subscribers.
int DevServerProcess::subscriberCount(const QString& channel) {
    const DevServerReply reply = _admin(
        "GET", "admin/realtime/status?channel=" + QString::fromLatin1(QUrl::toPercentEncoding(channel)));
    if (!reply.ok() || !reply.body.is_object()) return -1;
    return reply.body["data"].value("subscribers", -1);
}

// More subscribers than asked for also satisfy the wait, so it cannot detect a drop. A failed
// query gives -1 and is simply tried again; each check is itself a blocking request with its own
// time limit.
bool DevServerProcess::waitForSubscribers(const QString& channel, int count, int timeoutMs) {
    return spinUntil([&] { return subscriberCount(channel) >= count; }, timeoutMs);
}

}  // namespace talvora::test
