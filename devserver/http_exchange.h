#pragma once

#include <QByteArray>
#include <QString>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace talvora::devserver {

// A request copied out of the HTTP server, so that it can be answered later (delays).
struct HttpRequest {
    QByteArray method;  // upper case
    QString path;       // decoded, starting with "/"
    QUrlQuery query;
    std::map<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray& name) const;
    // The path without its leading "/" split at "/" (empty segments dropped).
    std::vector<QString> segments() const;
    // Form fields of an application/x-www-form-urlencoded body ('+' is a space).
    QUrlQuery form() const;
    bool wantsClose() const;
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;

    static HttpResponse json(int status, const nlohmann::ordered_json& body);
    static HttpResponse envelope(const nlohmann::ordered_json& data, bool success = true);
    static HttpResponse error(int status, const std::string& message);
    static HttpResponse html(int status, const QString& page);
    static HttpResponse redirect(const QString& location);

    // The whole message as it goes on the wire.
    QByteArray serialise(bool keepAlive) const;
};

QString htmlEscape(const QString& text);
const char* reasonPhrase(int status);

}  // namespace talvora::devserver
