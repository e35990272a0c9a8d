/*
 * Translates between instance commands, their names and the command line. One table supplies the
 * option names, help texts and commands, so parsing and name lookup cannot disagree. Parsing
 * prints nothing and ends nothing itself: output, error text and exit code are returned in a
 * CommandLine.
 */
#include "app/startup/command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <array>
#include <utility>

namespace talvora {
namespace {

struct CommandOption {
    InstanceCommand command;
    const char* name;
    const char* description;
};

// A new command needs a row here, a larger array size and a mention in the message about options
// that exclude each other, which lists the names by hand.
constexpr std::array<CommandOption, 4> kCommandOptions{{
    {InstanceCommand::show, "show",
     "Show the window of the running assistant (starts it when none runs)."},
    {InstanceCommand::hide, "hide",
     "Hide the window of the running assistant; a first start stays in the tray."},
    {InstanceCommand::toggle, "toggle",
     "Show the window, or hide it when it is shown. Bind this to a key where the desktop keeps "
     "global keys to itself."},
    {InstanceCommand::quit, "quit", "End the running assistant."},
}};

}  // namespace

const char* commandName(InstanceCommand command) {
    for (const auto& option : kCommandOptions) {
        if (option.command == command) return option.name;
    }
    // The plain start has no option and so no row; commandFromName treats it apart in the same
    // way, which lets each name lead back to its command.
    return "start";
}

std::optional<InstanceCommand> commandFromName(const QString& name) {
    if (name == QLatin1String("start")) return InstanceCommand::start;
    for (const auto& option : kCommandOptions) {
        if (name == QLatin1String(option.name)) return option.command;
    }
    return std::nullopt;
}

// The program name is the last part of the first argument, so "/usr/bin/helper" appears as
// "helper" in messages; the fixed name serves when the list is empty.
CommandLine parseCommandLine(const QStringList& arguments, const QString& version) {
    const QString program = arguments.isEmpty() ? QStringLiteral("talvora-assistant")
                                                : QFileInfo(arguments.first()).fileName();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Quick responses of the Talvora service, one key chord away. A second start hands its "
        "request to the assistant that already runs."));
    // Not addHelpOption(): its --help-all offers Qt's own options, which are not taken here.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    parser.addOption(help);
    const QCommandLineOption versionOption = parser.addVersionOption();
    std::vector<std::pair<QCommandLineOption, InstanceCommand>> commands;
    for (const auto& option : kCommandOptions) {
        QCommandLineOption commandOption(QString::fromLatin1(option.name),
                                         QString::fromUtf8(option.description));
        parser.addOption(commandOption);
        // The option object is kept beside its command because the parser is asked about each one
        // again after parsing.
        commands.emplace_back(commandOption, option.command);
    }

    CommandLine result;
    const auto fail = [&](const QString& problem) {
        result.exitCode = exit_code::usage;
        result.error = program + QStringLiteral(": ") + problem + QStringLiteral("\nTry '") +
                       program + QStringLiteral(" --help' for more information.\n");
        return result;
    };
    // parse() only reports problems, whereas process() would print and end the program itself. An
    // unknown option fails here even when --help is also given.
    if (!parser.parse(arguments)) return fail(parser.errorText());
    // Help is tested before the version and the commands, so "--help --version" prints the help.
    if (parser.isSet(help)) {
        // The parser names the program from the application object, which does not exist yet.
        QString text = parser.helpText();
        // Replaces everything up to the first line break, which is the usage line, and leaves the
        // option list as it is.
        text.replace(0, text.indexOf(QLatin1Char('\n')),
                     QStringLiteral("Usage: ") + program + QStringLiteral(" [options]"));
        result.exitCode = exit_code::ok;
        result.output = text;
        return result;
    }
    if (parser.isSet(versionOption)) {
        result.exitCode = exit_code::ok;
        result.output = program + QLatin1Char(' ') + version + QLatin1Char('\n');
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        return fail(QStringLiteral("unexpected argument '") + parser.positionalArguments().first() +
                    QLatin1Char('\''));
    }
    int given = 0;
    for (const auto& [option, command] : commands) {
        if (!parser.isSet(option)) continue;
        // Counts different options, not repetitions: "--show --show" gives 1 and is accepted,
        // while "--show --hide" gives 2 and is refused. With none given, result.command keeps its
        // initial value.
        ++given;
        result.command = command;
    }
    if (given > 1)
        return fail(QStringLiteral("--show, --hide, --toggle and --quit exclude each other"));
    return result;
}

}  // namespace talvora
