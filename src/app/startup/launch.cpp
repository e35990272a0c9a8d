/*
 * Settles in prepare() whether this process becomes the assistant or only passes its command to
 * the one already running; serve() then ties the process that stays to stop requests, signals and
 * later starts. A set exit code tells the caller to end at once. Otherwise the returned object
 * holds the instance lock, so it has to live as long as the program. prepare() must run before any
 * application object exists, because handing over creates a short-lived one of its own.
 */
#include "app/startup/launch.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>

#include "app/startup/clean_stop.h"
#include "app/startup/session_services.h"
#include "app/startup/termination_signals.h"
#include "app/startup/window_commands.h"
#include "core/locator.h"
#include "core/logger.h"
#include "services/desktop/window_manager/i_window_manager.h"
#include "store/box/box_store.h"

namespace talvora {
namespace {

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// The later start: its own small event loop, without a display, only for the exchange.
int handOver(int argc, char** argv, const InstanceAddress& address, InstanceCommand command) {
    QCoreApplication application(argc, argv);
    InstanceClient client;
    int code = exit_code::ok;
    // The client emits finished() through the event loop, so exit() runs inside exec(); called
    // before it, exit() would have no effect.
    QObject::connect(&client, &InstanceClient::finished, &application,
                     [&code](InstanceClient::Outcome outcome) {
                         if (outcome == InstanceClient::Outcome::noAnswer)
                             code = exit_code::noAnswer;
                         QCoreApplication::exit();
                     });
    client.send(address, command);
    QCoreApplication::exec();
    // The 2 s in the text is the client's default answer limit; the two have to change together.
    if (code == exit_code::noAnswer) {
        print(stderr, QStringLiteral("talvora-assistant: the assistant already running for this "
                                     "user did not answer within 2 s.\n"));
    }
    return code;
}

}  // namespace

// Defaulted here, not in the header, because the unique_ptr members need the complete CleanStop
// and TerminationSignals.
Launch::Launch(Launch&&) noexcept = default;
Launch& Launch::operator=(Launch&&) noexcept = default;
Launch::~Launch() = default;

Launch Launch::prepare(int argc, char** argv, const std::string& version) {
    Launch launch;
    const CommandLine line =
        parseCommandLine(argumentsOf(argc, argv), QString::fromStdString(version));
    launch._command = line.command;
    if (line.exitCode) {
        print(stdout, line.output);
        print(stderr, line.error);
        launch._exitCode = line.exitCode;
        return launch;
    }
    const InstanceAddress address = InstanceAddress::ofThisUser();
    try {
        launch._lock = InstanceLock::tryAcquire(address);
    } catch (const std::exception& failure) {
        // No runtime folder to use: start alone, as before there was a single instance.
        print(stderr, QStringLiteral("talvora-assistant: cannot check for a running assistant (") +
                          QString::fromLocal8Bit(failure.what()) + QStringLiteral(")\n"));
        // Without a lock nobody can tell whether an assistant runs, so a quit fails instead of
        // starting one. Other commands go on with _address unset, and serve() then does not
        // listen.
        if (line.command == InstanceCommand::quit) launch._exitCode = exit_code::failed;
        return launch;
    }
    if (!launch._lock) {
        launch._exitCode = handOver(argc, argv, address, line.command);
        return launch;
    }
    // Holding the lock proves that there is nothing to end, so the quit counts as done and gives
    // 0.
    if (line.command == InstanceCommand::quit) {
        print(stderr, QStringLiteral("talvora-assistant: no assistant runs for this user.\n"));
        launch._exitCode = exit_code::ok;
        return launch;
    }
    launch._address = address;
    return launch;
}

void Launch::serve(ServiceLocator& registry) {
    // The menu entry's name: Wayland compositors and the desktop portal know the program by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.talvora.Assistant"));
    registerSessionServices(registry);
    _stop = std::make_unique<CleanStop>(registry, box::boxStore());
    _stop->install();
    // Keeps a plain pointer to _stop, which is declared before _signals and so is destroyed after
    // it.
    _signals = std::make_unique<TerminationSignals>([stop = _stop.get()](int signal) {
        printToLog("Signal " + std::to_string(signal) + " received");
        stop->request();
    });
    _signals->install();
    _server = std::make_unique<InstanceServer>([&registry](InstanceCommand command) {
        printToLog(std::string("A later start asks for: ") + commandName(command));
        applyWindowCommand(registry, command);
    });
    if (_address) _server->listen(*_address);
}

void Launch::prepareWindow(ServiceLocator& registry) const {
    // Only a first start with hide changes the window's showing; the other commands leave the
    // window manager's default.
    if (_command != InstanceCommand::hide || !registry.isRegistered<IWindowManager>()) return;
    registry.get<IWindowManager>()->setShowWhenReady(false);
}

}  // namespace talvora
