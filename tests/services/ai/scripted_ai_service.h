/*
 * Plays the HTTP service for tests inside the test's own thread. Each connection gathers its bytes
 * until a request is whole; the request is then recorded, passed to the handler, and answered at
 * once, later, or by cutting the connection. The sockets work through Qt signals, so nothing is
 * served unless that thread processes events while the test waits.
 */
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace talvora::test {

// A real HTTP peer on 127.0.0.1 for the licence, model and generation calls, with answers set
// per test and an optional delay per answer. Records every request body it receives.
class ScriptedAiService {
public:
    struct Answer {
        int status = 200;
        std::string body;
        int delayMs = 0;
        bool drop = false;  // close the connection without answering
    };

    struct Request {
        std::string method;
        std::string path;
        nlohmann::json body;
    };

    using Handler = std::function<Answer(const Request&)>;

    ScriptedAiService() {
        // Port 0 lets the system pick a free port, so several services can run side by side;
        // baseUrl reads the port actually given.
        _server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_server, &QTcpServer::newConnection, [this] { _accept(); });
    }

    std::string baseUrl() const {
        return "http://127.0.0.1:" + std::to_string(_server.serverPort()) + "/";
    }
    void setHandler(Handler handler) { _handler = std::move(handler); }
    const std::vector<Request>& requests() const { return _requests; }

    static Answer envelope(const nlohmann::json& data, int delayMs = 0) {
        return Answer{200, nlohmann::json{{"success", true}, {"data", data}}.dump(), delayMs, false};
    }
    static Answer error(int status, const std::string& message) {
        return Answer{status, nlohmann::json{{"error", {{"message", message}}}}.dump(), 0, false};
    }
    static Answer raw(int status, std::string body) { return Answer{status, std::move(body), 0, false}; }
    static Answer dropped() { return Answer{0, "", 0, true}; }

private:
    void _accept() {
        while (QTcpSocket* socket = _server.nextPendingConnection()) {
            // Each connection has its own buffer, shared with the lambda so that it lasts across
            // reads.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                _serve(socket, *buffer);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void _serve(QTcpSocket* socket, QByteArray& buffer) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        // A request may arrive in pieces. Until the blank line is there, and below until the body
        // is complete, this returns and waits for the next read.
        if (headEnd < 0) return;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        qsizetype length = 0;
        for (const QByteArray& line : lines) {
            // The header name with its colon is 15 characters long, so "Content-Length: 12" leaves
            // " 12", trimmed to 12. Without the header the length stays 0.
            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        }
        if (buffer.size() < headEnd + 4 + length) return;
        Request request{start.value(0).toStdString(), start.value(1).toStdString(), nullptr};
        const QByteArray body = buffer.mid(headEnd + 4, length);
        // With exceptions off, a body that is not JSON becomes a discarded value instead of
        // throwing out of a Qt slot.
        if (!body.isEmpty()) request.body = nlohmann::json::parse(body.toStdString(), nullptr, false);
        buffer.clear();
        _requests.push_back(request);

        const Answer answer = _handler ? _handler(request) : raw(404, "{}");
        // The client may hang up before a delayed answer is due; the guard turns null once the
        // socket is deleted.
        QPointer<QTcpSocket> guarded(socket);
        auto reply = [guarded, answer] {
            if (!guarded) return;
            if (answer.drop) {
                guarded->abort();
                return;
            }
            QByteArray text = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n";
            text += "Content-Type: application/json\r\n";
            text += "Content-Length: " + QByteArray::number(qsizetype(answer.body.size())) + "\r\n";
            text += "Connection: close\r\n\r\n";
            text += QByteArray::fromStdString(answer.body);
            guarded->write(text);
            // Closes only after the written bytes have gone out, whereas abort above drops the
            // connection at once.
            guarded->disconnectFromHost();
        };
        if (answer.delayMs > 0) {
            QTimer::singleShot(answer.delayMs, socket, reply);
        } else {
            reply();
        }
    }

    QTcpServer _server;
    Handler _handler;
    std::vector<Request> _requests;
};

}  // namespace talvora::test
