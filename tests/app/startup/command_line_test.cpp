/*
 * Runs parseCommandLine over tables of argument lists and checks which of two results comes back:
 * a command to go on with, or an exit code together with a text for one of the output streams. One
 * table holds the lists that let the program go on, the other those that end it at once. A last
 * test takes the commands to their names and back.
 */
#include "app/startup/command_line.h"

#include <gtest/gtest.h>

namespace talvora {
namespace {

struct CommandCase {
    const char* name;
    QStringList arguments;
    InstanceCommand command;
};

class CommandLineCommands : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandLineCommands, ReadsTheCommandAndGoesOn) {
    // The list has the shape of argv, program path first, so the row {"--show"} is parsed as
    // {"/usr/bin/talvora-assistant", "--show"}.
    const CommandLine line =
        parseCommandLine(QStringList{"/usr/bin/talvora-assistant"} + GetParam().arguments, "1.2.3");
    EXPECT_FALSE(line.exitCode.has_value()) << line.error.toStdString();
    EXPECT_EQ(line.command, GetParam().command);
}

// GoogleTest builds the test names from the name column, so a name must be unique in its table and
// hold no spaces or dashes. The last row shows that one command given twice is no conflict, while
// two different ones are (twoCommands below).
INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineCommands,
    testing::Values(CommandCase{"none", {}, InstanceCommand::start},
                    CommandCase{"show", {"--show"}, InstanceCommand::show},
                    CommandCase{"hide", {"--hide"}, InstanceCommand::hide},
                    CommandCase{"toggle", {"--toggle"}, InstanceCommand::toggle},
                    CommandCase{"quit", {"--quit"}, InstanceCommand::quit},
                    CommandCase{"repeated", {"--toggle", "--toggle"}, InstanceCommand::toggle}),
    [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

struct EndingCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    const char* output;  // expected in standard output
    const char* error;   // expected in standard error
};

class CommandLineEndings : public testing::TestWithParam<EndingCase> {};

TEST_P(CommandLineEndings, EndsWithTheTextAndCode) {
    const EndingCase& expected = GetParam();
    const CommandLine line =
        parseCommandLine(QStringList{"/usr/bin/talvora-assistant"} + expected.arguments, "1.2.3");
    // Has to stop the test here, since the next line dereferences the optional.
    ASSERT_TRUE(line.exitCode.has_value());
    EXPECT_EQ(*line.exitCode, expected.exitCode);
    // The rows give parts and not whole texts: "--toggle" only has to occur somewhere in the help.
    EXPECT_TRUE(line.output.contains(QString::fromUtf8(expected.output)))
        << line.output.toStdString();
    EXPECT_TRUE(line.error.contains(QString::fromUtf8(expected.error))) << line.error.toStdString();
    // Exactly one of the two streams is written.
    EXPECT_NE(line.output.isEmpty(), line.error.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineEndings,
    testing::Values(
        EndingCase{"help", {"--help"}, exit_code::ok, "Usage: talvora-assistant [options]", ""},
        EndingCase{"helpListsTheCommands", {"-h"}, exit_code::ok, "--toggle", ""},
        EndingCase{"helpWinsOverACommand", {"--quit", "--help"}, exit_code::ok, "--quit", ""},
        EndingCase{"version", {"--version"}, exit_code::ok, "talvora-assistant 1.2.3\n", ""},
        EndingCase{"shortVersion", {"-v"}, exit_code::ok, "1.2.3", ""},
        EndingCase{"unknownOption", {"--bogus"}, exit_code::usage, "", "Unknown option 'bogus'"},
        EndingCase{
            "pointsToHelp", {"--bogus"}, exit_code::usage, "", "Try 'talvora-assistant --help'"},
        EndingCase{
            "noQtOptions", {"--help-all"}, exit_code::usage, "", "Unknown option 'help-all'"},
        EndingCase{"twoCommands", {"--show", "--hide"}, exit_code::usage, "", "exclude each other"},
        EndingCase{"positional", {"show"}, exit_code::usage, "", "unexpected argument 'show'"}),
    [](const testing::TestParamInfo<EndingCase>& info) { return info.param.name; });

TEST(CommandNames, GoBackAndForth) {
    for (const auto command : {InstanceCommand::start, InstanceCommand::show, InstanceCommand::hide,
                               InstanceCommand::toggle, InstanceCommand::quit}) {
        // commandFromName returns an optional, so a name it does not know fails this comparison as
        // well as a wrong command does.
        EXPECT_EQ(commandFromName(QString::fromLatin1(commandName(command))), command);
    }
    EXPECT_FALSE(commandFromName("shutdown").has_value());
}

}  // namespace
}  // namespace talvora
