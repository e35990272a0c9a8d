#pragma once

#include <QSslConfiguration>
#include <QWebSocket>
#include <QWebSocketServer>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace talvora::test {

// A small protocol 7 peer on loopback that a test can steer: what it announces, whether it
// answers pings, when it closes. Records what clients send.
class MiniPusherServer : public QObject {
public:
    // Port 0 takes any free port.
    explicit MiniPusherServer(std::optional<QSslConfiguration> tls = std::nullopt,
                              quint16 port = 0);

    quint16 port() const { return _server->serverPort(); }

    int activityTimeoutSeconds = 120;
    bool answerPings = true;

    std::vector<nlohmann::json> received;  // every client message, in order
    std::vector<QUrl> requestUrls;         // one per accepted connection
    int connections() const { return static_cast<int>(requestUrls.size()); }
    std::string lastSocketId;

    void sendToAll(const nlohmann::json& message);
    // A plain number: the service's own codes (4000 and up) are no valid CloseCode value.
    void closeAll(int code);
    std::vector<nlohmann::json> receivedEvents(const std::string& event) const;

private:
    // Declared first so it is destroyed last: the server's sockets edit it as they go.
    std::vector<QWebSocket*> _clients;
    std::unique_ptr<QWebSocketServer> _server;
};

}  // namespace talvora::test
