/*
 * Connects a WebSocket to the given URL and stores incoming text messages in arrival order, so
 * that a test can wait for events by name, count them or see how the connection ended. The socket
 * handlers fill messages and _closed, and the waiting methods check that state through spinUntil
 * until a condition holds or the timeout passes. A typical run builds the address with url, calls
 * established to learn the socket id, then subscribes and waits for further events.
 */
#pragma once

#include "test_support.h"

#include <QUrl>
#include <QWebSocket>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace talvora::test {

// A bare protocol peer for the real-time server: records every message and the close code.
class PusherTestClient {
public:
    explicit PusherTestClient(const QUrl& url) {
        QObject::connect(&_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            // With exceptions off, text that is not valid JSON becomes a discarded value. It is
            // still stored, but the is_object checks here, in waitFor and in count pass over it.
            messages.push_back(nlohmann::json::parse(text.toStdString(), nullptr, false));
            const auto& message = messages.back();
            if (autoPong && message.is_object() && message.value("event", "") == "pusher:ping")
                send({{"event", "pusher:pong"}, {"data", nlohmann::json::object()}});
        });
        QObject::connect(&_socket, &QWebSocket::disconnected, [this] { _closed = true; });
        _socket.open(url);
    }

    static QUrl url(quint16 port, const QString& key, const QString& query = "protocol=7&client=test&version=1.0") {
        // The two-string arg fills both remaining places in one pass, so a "%3" inside the key is
        // not replaced by the query.
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/app/%2?%3").arg(port).arg(key, query));
    }

    // Waits for "pusher:connection_established" and returns its data (decoded).
    nlohmann::json established(int timeoutMs = 5000) {
        auto message = waitFor("pusher:connection_established", timeoutMs);
        if (!message) return nullptr;
        // The event's data is a string that itself holds JSON, hence the second parse. On a
        // timeout the method has already returned JSON null and left socketId as it was.
        const auto data = nlohmann::json::parse((*message)["data"].get<std::string>(), nullptr, false);
        if (data.is_object()) socketId = data.value("socket_id", std::string());
        return data;
    }

    void send(const nlohmann::json& message) { _socket.sendTextMessage(QString::fromStdString(message.dump())); }
    void subscribe(const std::string& channel, const std::optional<std::string>& auth) {
        nlohmann::json data{{"channel", channel}};
        if (auth) data["auth"] = *auth;
        send({{"event", "pusher:subscribe"}, {"data", data}});
    }

    // The first message with this event name not yet taken by an earlier call.
    std::optional<nlohmann::json> waitFor(const std::string& event, int timeoutMs = 5000) {
        std::optional<nlohmann::json> found;
        spinUntil(
            [&] {
                _taken.resize(std::max(_taken.size(), messages.size()), false);
                // The scan starts at the oldest message, so one that arrived before the call is
                // still found. With A, B, A received, waitFor("A") takes index 0, the next such
                // call takes index 2, and B stays available.
                for (size_t i = 0; i < messages.size(); ++i) {
                    if (!_taken[i] && messages[i].is_object() && messages[i].value("event", "") == event) {
                        _taken[i] = true;
                        found = messages[i];
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }

    bool waitClosed(int timeoutMs = 5000) { return spinUntil([this] { return _closed; }, timeoutMs); }
    // Includes messages that waitFor has already taken.
    int count(const std::string& event) const {
        return static_cast<int>(std::count_if(messages.begin(), messages.end(), [&](const nlohmann::json& m) {
            return m.is_object() && m.value("event", "") == event;
        }));
    }
    int closeCode() const { return static_cast<int>(_socket.closeCode()); }
    bool closed() const { return _closed; }

    std::vector<nlohmann::json> messages;
    std::string socketId;
    bool autoPong = false;  // answer the server's pings at once, as a well-behaved client does

private:
    QWebSocket _socket;
    std::vector<bool> _taken;
    bool _closed = false;
};

}  // namespace talvora::test
