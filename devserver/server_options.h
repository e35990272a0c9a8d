#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace talvora::devserver {

// Everything the stand-in service can be told on its command line.
struct ServerOptions {
    quint16 apiPort = 8787;
    quint16 wsPort = 6001;
    // The REST port served over TLS with HTTP/2 as well, through nghttpx; 0 picks a free one.
    std::optional<quint16> tlsPort;
    // Where the development certificate is kept; empty for a folder beside the build's programs.
    std::string tlsDir;

    std::string demoEmail = "operator@talvora.test";
    std::string demoPassword = "talvora-demo";
    // Signs in but is answered with "success": false (a suspended account).
    std::string suspendedEmail = "suspended@talvora.test";
    // A second operator with a library of its own, for cross-user checks.
    std::string secondEmail = "second@talvora.test";

    std::string library = "demo";  // "demo" or "generated:LISTS:ITEMS:BYTES"

    qint64 accessTokenSeconds = 7 * 24 * 3600;
    qint64 refreshTokenSeconds = 30 * 24 * 3600;

    std::string appId = "talvora-dev";
    std::string appKey = "talvora-dev-key";
    std::string appSecret = "talvora-dev-secret";
    int activityTimeoutSeconds = 120;
    int pongTimeoutSeconds = 30;
    int pingIntervalSeconds = 0;  // client silence before the server pings; 0 follows the activity timeout

    int generateDelayMs = 0;
    std::string appcastVersion = "1.0.0";
    qint64 maxBodyBytes = 1024 * 1024;

    // Fault specifications as given by --fault (see FaultSwitches::parseSpec).
    std::vector<std::string> faults;
    int refuseSubscriptions = 0;

    bool quiet = false;
};

struct ParsedOptions {
    std::optional<ServerOptions> options;
    QString error;     // set when parsing failed
    bool helpShown = false;
};

ParsedOptions parseServerOptions(const QStringList& arguments);

}  // namespace talvora::devserver
