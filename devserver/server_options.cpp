/*
 * Turns command-line arguments into a checked ServerOptions. parseServerOptions declares the
 * options with their defaults, lets QCommandLineParser split the arguments, then converts and
 * checks the values one by one, stopping at the first bad one. The outcome travels in
 * ParsedOptions: options is filled only when every check has passed, otherwise error holds the
 * text to show. Asking for help also leaves options empty, with helpShown set and the help text in
 * error.
 */
#include "server_options.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <algorithm>

namespace talvora::devserver {

namespace {

// Zero is accepted, since it asks for a free port. "65535" passes, while "65536", "-1" and "abc"
// fail and leave port as it was.
bool readPort(const QString& text, quint16& port) {
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535) return false;
    port = static_cast<quint16>(value);
    return true;
}

// Parses as a 64-bit integer whatever the type of the target, and writes out only on success.
// Callers pass a minimum of 1 where zero makes no sense and 0 where it does, such as a delay or a
// ping interval that follows another setting.
template <typename Int>
bool readNumber(const QString& text, Int& out, qint64 minimum) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < minimum) return false;
    out = static_cast<Int>(value);
    return true;
}

}  // namespace

// The first argument is taken as the program name and skipped, as QCommandLineParser does, so pass
// the full list.
ParsedOptions parseServerOptions(const QStringList& arguments) {
    // Supplies the default texts, so the values in the struct remain the single source. An option
    // left out comes back from parser.value() as that text and goes through the same conversion
    // and checks as one that was typed.
    ServerOptions defaults;
    QCommandLineParser parser;
    parser.setApplicationDescription("Stand-in Talvora service for development and tests (127.0.0.1 only).");
    parser.addHelpOption();
    // Registers an option that takes a value and has a default, and returns it, because the option
    // object is the key for reading the value later.
    auto option = [&parser](const QString& name, const QString& description, const QString& valueName,
                            const std::string& fallback) {
        QCommandLineOption o(name, description, valueName, QString::fromStdString(fallback));
        parser.addOption(o);
        return o;
    };
    const auto apiPort = option("api-port", "REST, pages and feed port (0 picks a free one).", "port",
                                std::to_string(defaults.apiPort));
    const auto wsPort = option("ws-port", "Real-time WebSocket port (0 picks a free one).", "port",
                               std::to_string(defaults.wsPort));
    // Declared without a default, so that isSet() can tell leaving it out, which keeps tlsPort
    // empty, from "--tls-port 0", which asks for a free port.
    QCommandLineOption tlsPort("tls-port",
                               "Also serve the REST port over TLS with HTTP/2 through nghttpx (0 picks a "
                               "free one).",
                               "port");
    parser.addOption(tlsPort);
    const auto tlsDir = option("tls-dir", "Folder of the development certificate (made when missing).",
                               "folder", defaults.tlsDir);
    const auto demoEmail = option("demo-email", "E-mail of the demo operator.", "email", defaults.demoEmail);
    const auto demoPassword = option("demo-password", "Password of every seeded account.", "password",
                                     defaults.demoPassword);
    const auto library = option("library", "demo, or generated:LISTS:ITEMS:BYTES.", "kind", defaults.library);
    const auto accessTtl = option("access-token-seconds", "Lifetime of an access token.", "seconds",
                                  std::to_string(defaults.accessTokenSeconds));
    const auto refreshTtl = option("refresh-token-seconds", "Lifetime of a refresh token.", "seconds",
                                   std::to_string(defaults.refreshTokenSeconds));
    const auto appId = option("app-id", "Real-time application id (HTTP trigger API).", "id", defaults.appId);
    const auto appKey = option("app-key", "Real-time application key.", "key", defaults.appKey);
    const auto appSecret = option("app-secret", "Secret that signs channel authorizations.", "secret",
                                  defaults.appSecret);
    const auto activity = option("activity-timeout", "Activity timeout announced to clients.", "seconds",
                                 std::to_string(defaults.activityTimeoutSeconds));
    const auto pong = option("pong-timeout", "How long the server waits for a pong.", "seconds",
                             std::to_string(defaults.pongTimeoutSeconds));
    const auto pingInterval = option("ping-interval", "Client silence before the server pings (0: the activity timeout).",
                                     "seconds", std::to_string(defaults.pingIntervalSeconds));
    const auto generateDelay = option("generate-delay-ms", "Delay before a generated answer.", "ms",
                                      std::to_string(defaults.generateDelayMs));
    const auto appcast = option("appcast-version", "Version offered by /update.xml.", "version",
                                defaults.appcastVersion);
    const auto maxBody = option("max-body-bytes", "Largest accepted request body.", "bytes",
                                std::to_string(defaults.maxBodyBytes));
    // Has no default either: without the option, parser.values() gives an empty list and no fault
    // is added.
    QCommandLineOption fault("fault",
                             "Fault switch, e.g. path=v1/tokens,status=500,count=1,delayMs=200,malformed=1 "
                             "(repeatable).",
                             "spec");
    parser.addOption(fault);
    const auto refuse = option("refuse-subscriptions", "Refuse the next N channel subscriptions.", "n", "0");
    QCommandLineOption quiet("quiet", "Do not log each request.");
    parser.addOption(quiet);

    ParsedOptions result;
    // parse() reports a problem through its return value, whereas process() would print it and end
    // the program. The caller decides what to do with the text.
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    // Comes before the value checks, so --help works even next to a bad value such as "--api-port
    // x".
    if (parser.isSet("help")) {
        result.helpShown = true;
        result.error = parser.helpText();
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.error = "unexpected argument: " + parser.positionalArguments().first();
        return result;
    }

    ServerOptions o;
    // Stores the message in result and returns a copy of it. options has not been set by then,
    // which is how the caller recognizes a failure.
    auto fail = [&result](const QString& text) {
        result.error = text;
        return result;
    };
    if (!readPort(parser.value(apiPort), o.apiPort)) return fail("--api-port wants a port number");
    if (!readPort(parser.value(wsPort), o.wsPort)) return fail("--ws-port wants a port number");
    if (parser.isSet(tlsPort)) {
        quint16 port = 0;
        if (!readPort(parser.value(tlsPort), port)) return fail("--tls-port wants a port number");
        o.tlsPort = port;
    }
    o.tlsDir = parser.value(tlsDir).toStdString();
    // The e-mail is trimmed and the password is not, so an e-mail of spaces counts as empty below,
    // while a password keeps its spaces.
    o.demoEmail = parser.value(demoEmail).trimmed().toStdString();
    o.demoPassword = parser.value(demoPassword).toStdString();
    if (o.demoEmail.empty() || o.demoPassword.empty()) return fail("the demo e-mail and password must not be empty");
    o.library = parser.value(library).toStdString();
    static const QRegularExpression generated(R"(^generated:\d+:\d+:\d+$)");
    if (o.library != "demo") {
        if (!generated.match(parser.value(library)).hasMatch())
            return fail("--library wants demo or generated:LISTS:ITEMS:BYTES");
        // The pattern has already guaranteed four parts: "generated:3:10:200" splits into the
        // word, 3 lists, 10 items per list and 200 bytes per item.
        const QStringList parts = parser.value(library).split(':');
        const qint64 lists = parts[1].toLongLong(), items = parts[2].toLongLong(), bytes = parts[3].toLongLong();
        // Large enough for any benchmark, small enough to fit in memory.
        if (lists < 1 || lists > 10000 || items > 1000000 || bytes > 1000000 || lists * items > 2000000 ||
            lists * items * std::max<qint64>(bytes, 1) > 2000000000LL)
            return fail("--library generated: at most 10000 lists, 2000000 items and 2 GB of text in all");
    }
    if (!readNumber(parser.value(accessTtl), o.accessTokenSeconds, 1))
        return fail("--access-token-seconds wants a positive number");
    if (!readNumber(parser.value(refreshTtl), o.refreshTokenSeconds, 1))
        return fail("--refresh-token-seconds wants a positive number");
    o.appId = parser.value(appId).toStdString();
    o.appKey = parser.value(appKey).toStdString();
    o.appSecret = parser.value(appSecret).toStdString();
    if (o.appKey.empty() || o.appSecret.empty()) return fail("the application key and secret must not be empty");
    if (!readNumber(parser.value(activity), o.activityTimeoutSeconds, 1))
        return fail("--activity-timeout wants a positive number");
    if (!readNumber(parser.value(pong), o.pongTimeoutSeconds, 1)) return fail("--pong-timeout wants a positive number");
    // Zero is allowed here, unlike for the two timeouts above, because it means that the activity
    // timeout is used.
    if (!readNumber(parser.value(pingInterval), o.pingIntervalSeconds, 0))
        return fail("--ping-interval wants a number");
    if (!readNumber(parser.value(generateDelay), o.generateDelayMs, 0))
        return fail("--generate-delay-ms wants a number");
    o.appcastVersion = parser.value(appcast).toStdString();
    if (!readNumber(parser.value(maxBody), o.maxBodyBytes, 1)) return fail("--max-body-bytes wants a positive number");
    // Specifications are copied as text in the order given; their syntax is not checked here.
    for (const QString& spec : parser.values(fault)) o.faults.push_back(spec.toStdString());
    if (!readNumber(parser.value(refuse), o.refuseSubscriptions, 0))
        return fail("--refuse-subscriptions wants a number");
    o.quiet = parser.isSet(quiet);
    // Set last, so a caller never sees half-checked options. Fields without a command-line option,
    // such as suspendedEmail, keep their defaults.
    result.options = o;
    return result;
}

}  // namespace talvora::devserver
