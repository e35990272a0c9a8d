/*
 * Turns a message into one prefixed line and hands it to the replaceable sink or, while none is
 * set, to standard output.
 */
#include "core/logger.h"

#include <cstdio>

namespace talvora {
namespace {

LogSink& sink() {
    static LogSink instance;
    return instance;
}

}  // namespace

std::string formatLogLine(std::string_view message) {
    std::string line = "[assistant log] ";
    line.append(message);
    return line;
}

void printToLog(std::string_view message) {
    const std::string line = formatLogLine(message);
    if (sink()) {
        sink()(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Flushed after each line, so that a crash soon afterwards does not lose it.
    std::fflush(stdout);
}

void setLogSink(LogSink newSink) { sink() = std::move(newSink); }

}  // namespace talvora
