/*
 * Reads fields out of a copied request and turns a response into the bytes to send. The static
 * builders fill in status, content type and body, with envelope and error both going through json.
 * serialise comes last and derives the length and the connection header, so builders and callers
 * add only extra headers.
 */
#include "http_exchange.h"

namespace talvora::devserver {

// Works only because the map's keys are in lower case. A missing header and an empty one give the
// same empty result.
QByteArray HttpRequest::header(const QByteArray& name) const {
    auto it = headers.find(name.toLower());
    return it == headers.end() ? QByteArray() : it->second;
}

std::vector<QString> HttpRequest::segments() const {
    std::vector<QString> result;
    for (const QString& part : path.split('/', Qt::SkipEmptyParts)) result.push_back(part);
    return result;
}

// The plus signs are replaced while percent escapes are still in place, so a real plus, sent as
// %2B, is not turned into a space.
QUrlQuery HttpRequest::form() const {
    QByteArray text = body;
    text.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(text));
}

bool HttpRequest::wantsClose() const { return header("connection").toLower() == "close"; }

// dump() throws on text that is not valid UTF-8, so strings in the body must be UTF-8 already.
HttpResponse HttpResponse::json(int status, const nlohmann::ordered_json& body) {
    HttpResponse response;
    response.status = status;
    response.body = QByteArray::fromStdString(body.dump());
    return response;
}

// The HTTP status stays 200 even when success is false, so a client has to look at the flag.
HttpResponse HttpResponse::envelope(const nlohmann::ordered_json& data, bool success) {
    return json(200, nlohmann::ordered_json{{"success", success}, {"data", data}});
}

HttpResponse HttpResponse::error(int status, const std::string& message) {
    return json(status, nlohmann::ordered_json{{"error", {{"message", message}}}});
}

HttpResponse HttpResponse::html(int status, const QString& page) {
    HttpResponse response;
    response.status = status;
    response.contentType = "text/html; charset=utf-8";
    response.body = page.toUtf8();
    return response;
}

// A 303 makes the browser fetch the new place with GET, even after a posted form. The location is
// sent as given and must already be encoded.
HttpResponse HttpResponse::redirect(const QString& location) {
    HttpResponse response;
    response.status = 303;
    response.contentType = "text/plain; charset=utf-8";
    response.headers.emplace_back("Location", location.toUtf8());
    return response;
}

QByteArray HttpResponse::serialise(bool keepAlive) const {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    // Counts bytes of the encoded body, not characters; on a kept connection the client finds the
    // end of the message by it.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    // Extra headers are added, not merged: a Content-Type put here would be sent a second time.
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    out += "\r\n";
    out += body;
    return out;
}

// toHtmlEscaped leaves the single quote alone. It is replaced afterwards, because the '&' of
// "&#39;" would otherwise be escaped again.
QString htmlEscape(const QString& text) { return text.toHtmlEscaped().replace('\'', "&#39;"); }

// A code without an entry still gets a valid status line, so 418 goes out as "418 Status".
const char* reasonPhrase(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 303: return "See Other";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 409: return "Conflict";
        case 413: return "Payload Too Large";
        case 415: return "Unsupported Media Type";
        case 422: return "Unprocessable Entity";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return "Status";
    }
}

}  // namespace talvora::devserver
