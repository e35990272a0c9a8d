/*
 * Runs a small HTTP/1.1 server on a Qt socket, driven by the event loop of the thread that created
 * it, so requests are served only while that loop runs. Bytes of a connection gather in its own
 * buffer until a whole request is there. The request is then parsed, recorded and passed to the
 * handler, whose response decides between an answer, a closed connection and silence. Each
 * answered connection is closed, so a client's next request arrives on a new one.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace talvora::test {

// A real HTTP/1.1 peer on 127.0.0.1 that records every request exactly as it arrived and answers
// with whatever the test's handler returns. For checks on the wire that the stand-in service
// cannot show (which headers went out).
class LoopbackHttpPeer {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        std::map<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;
        QByteArray raw;

        bool has(const QByteArray& name) const { return headers.contains(name.toLower()); }
        QByteArray header(const QByteArray& name) const {
            const auto found = headers.find(name.toLower());
            return found == headers.end() ? QByteArray() : found->second;
        }
    };

    // If both drop and hang are set, drop wins because it is checked first. Headers are a list,
    // not a map, so a name can be sent more than once and the order is kept.
    struct Response {
        int status = 200;
        QByteArray body;
        std::vector<std::pair<QByteArray, QByteArray>> headers;
        bool drop = false;  // close the connection without answering
        bool hang = false;  // keep the connection open and never answer
    };

    using Handler = std::function<Response(const Request&)>;

    LoopbackHttpPeer() {
        _server = std::make_unique<QTcpServer>();
        // Port 0 lets the system pick a free port; baseUrl() reports the one it chose.
        _server->listen(QHostAddress::LocalHost, 0);
        QObject::connect(_server.get(), &QTcpServer::newConnection, [this] { _accept(); });
    }

    std::string baseUrl() const {
        return "http://127.0.0.1:" + std::to_string(_server->serverPort()) + "/";
    }
    void setHandler(Handler handler) { _handler = std::move(handler); }
    const std::vector<Request>& requests() const { return _requests; }
    const Request& last() const { return _requests.back(); }

    static Response json(int status, const std::string& body) {
        return Response{status, QByteArray::fromStdString(body), {}, false};
    }

private:
    void _accept() {
        while (QTcpSocket* socket = _server->nextPendingConnection()) {
            // The buffer is shared with the lambda and so lives as long as the connection, which
            // lets a request arrive in several pieces.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                _serve(socket, *buffer);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    // Returns with the buffer untouched while the head or body is incomplete; the next readyRead
    // tries again from the start. With the blank line found at index 50 and a Content-Length of
    // 20, it waits for 50 + 4 + 20 = 74 bytes.
    void _serve(QTcpSocket* socket, QByteArray& buffer) {
        while (true) {
            const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0) return;
            Request request;
            const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
            const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
            request.method = start.value(0);
            request.path = start.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon < 0) continue;
                request.headers[lines[i].left(colon).trimmed().toLower()] =
                    lines[i].mid(colon + 1).trimmed();
            }
            // Without the header this converts an empty array, which gives 0: the request has no
            // body.
            const qsizetype length = request.header("Content-Length").toLongLong();
            if (buffer.size() < headEnd + 4 + length) return;
            request.body = buffer.mid(headEnd + 4, length);
            request.raw = buffer.left(headEnd + 4 + length);
            buffer.remove(0, headEnd + 4 + length);
            // Recorded before the handler runs, so dropped and hanging requests show up in
            // requests() too.
            _requests.push_back(request);

            const Response response = _handler ? _handler(request) : json(200, "{}");
            if (response.drop) {
                socket->abort();
                return;
            }
            if (response.hang) return;
            QByteArray answer = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
            answer += "Content-Type: application/json\r\n";
            for (const auto& [name, value] : response.headers)
                answer += name + ": " + value + "\r\n";
            answer += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
            answer += "Connection: close\r\n\r\n";
            answer += response.body;
            socket->write(answer);
            // Closes only after the pending bytes of the answer are written, unlike abort() above,
            // which discards them.
            socket->disconnectFromHost();
            return;
        }
    }

    std::unique_ptr<QTcpServer> _server;
    Handler _handler;
    std::vector<Request> _requests;
};

}  // namespace talvora::test
