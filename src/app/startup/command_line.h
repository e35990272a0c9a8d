#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace talvora {

// What a start asks of the assistant that runs in this session (or of itself, when it is the
// first): nothing in particular, or to show, hide, toggle or end the window.
enum class InstanceCommand { start, show, hide, toggle, quit };

// The exit codes of the program, as the README lists them.
namespace exit_code {
constexpr int ok = 0;
constexpr int failed = 1;
constexpr int usage = 2;
constexpr int noAnswer = 3;
}  // namespace exit_code

struct CommandLine {
    InstanceCommand command = InstanceCommand::start;
    // Set when the process ends here (help, version, a mistake): the code and the text for
    // standard output or standard error.
    std::optional<int> exitCode;
    QString output;
    QString error;
};

// Reads the arguments (the program's name first). Needs no display and no application object,
// so that --help and --version work anywhere.
CommandLine parseCommandLine(const QStringList& arguments, const QString& version);

const char* commandName(InstanceCommand command);
std::optional<InstanceCommand> commandFromName(const QString& name);

}  // namespace talvora
