/*
 * Starts the development server: reads the options, seeds accounts and libraries, opens the
 * listeners and then runs the Qt event loop. The API server, the library editor and the real-time
 * server share the same store and accounts by reference, so these are built first and, as locals
 * of main, destroyed last. Bad options or fault specs end the program with 2, a listener that
 * can't start with 1.
 */
#include "account_registry.h"
#include "api_server.h"
#include "demo_accounts.h"
#include "fault_switches.h"
#include "library_editor.h"
#include "library_seed.h"
#include "library_store.h"
#include "realtime_server.h"
#include "server_options.h"
#include "tls_front.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

using namespace talvora::devserver;

namespace {

// One line per call, flushed at once: tests read these lines through a pipe.
void say(const QString& line) {
    const QByteArray text = ("talvora-devserver: " + line + '\n').toUtf8();
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    // Output to a pipe is normally block-buffered, so without the flush a waiting reader might see
    // nothing.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("talvora-devserver");

    // The application object must exist before arguments() is called.
    const ParsedOptions parsed = parseServerOptions(QCoreApplication::arguments());
    if (!parsed.options) {
        // Help that was asked for is normal output with exit code 0; an error goes to stderr with
        // 2.
        std::fputs((parsed.error + '\n').toUtf8().constData(), parsed.helpShown ? stdout : stderr);
        return parsed.helpShown ? 0 : 2;
    }
    const ServerOptions options = *parsed.options;

    AccountRegistry accounts(options.accessTokenSeconds, options.refreshTokenSeconds);
    seedAccounts(accounts, options);

    LibraryStore store;
    if (options.library == "demo") {
        seedDemoLibrary(store, kDemoUserId);
    } else {
        // Needs at least four fields separated by colons; the first is not looked at here. If the
        // other three are 3, 40 and 200, the result is 3 lists of 40 entries with texts of at
        // least 200 bytes.
        const QStringList parts = QString::fromStdString(options.library).split(':');
        seedGeneratedLibrary(store, kDemoUserId, parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
    }
    seedSecondLibrary(store, kSecondUserId);

    FaultSwitches faults;
    for (const auto& spec : options.faults) {
        std::string error;
        auto fault = FaultSwitches::parseSpec(spec, error);
        if (!fault) {
            std::fprintf(stderr, "--fault %s: %s\n", spec.c_str(), error.c_str());
            return 2;
        }
        faults.add(*fault);
    }

    // Holds options by reference, which is fine while main is running. Quiet mode silences this
    // logger but not the start-up lines below, which call say directly.
    const auto logger = [&options](const QString& line) {
        if (!options.quiet) say(line);
    };
    RealtimeServer realtime({options.appKey, options.appSecret, options.activityTimeoutSeconds,
                             options.pongTimeoutSeconds, options.pingIntervalSeconds});
    realtime.setLogger(logger);
    realtime.refuseSubscriptions(options.refuseSubscriptions);
    LibraryEditor editor(store, accounts, realtime);
    ApiServer api(options, accounts, store, editor, faults, realtime);
    api.setLogger(logger);

    // Returns the port in use, with 0 for failure. The TLS front and the printed address take this
    // value, not the requested one.
    const quint16 apiPort = api.start(options.apiPort);
    if (apiPort == 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u for the API\n", options.apiPort);
        return 1;
    }
    if (!realtime.listen(options.wsPort)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u for the real-time server: %s\n", options.wsPort,
                     realtime.errorString().toUtf8().constData());
        return 1;
    }
    // Declared outside the if so that it lives as long as the event loop.
    TlsFront tls;
    if (options.tlsPort) {
        // By default a sibling of the program's folder: /x/bin leads to /x/devserver-tls.
        const QString folder =
            options.tlsDir.empty()
                ? QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../devserver-tls")
                : QString::fromStdString(options.tlsDir);
        if (!tls.start(folder, *options.tlsPort, apiPort)) {
            std::fprintf(stderr, "cannot serve TLS: %s\n", tls.error().toUtf8().constData());
            return 1;
        }
    }
    // Printed once all requested listeners are up, so a test that reads this line can connect.
    say(QStringLiteral("api listening on http://127.0.0.1:%1/").arg(apiPort));
    if (options.tlsPort) {
        say(QStringLiteral("api listening on https://127.0.0.1:%1/ (HTTP/2 and HTTP/1.1), "
                           "certificate authority %2")
                .arg(tls.port())
                .arg(QDir::toNativeSeparators(tls.caFile())));
    }
    say(QStringLiteral("realtime listening on ws://127.0.0.1:%1/app/%2")
            .arg(realtime.port())
            .arg(QString::fromStdString(options.appKey)));
    say(QStringLiteral("demo account %1 %2")
            .arg(QString::fromStdString(options.demoEmail), QString::fromStdString(options.demoPassword)));
    return app.exec();
}
