#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace talvora {

// The one log outlet: "[assistant log] " + message on standard output. Never fails.
void printToLog(std::string_view message);

// Tests capture the log by swapping the sink; pass an empty function to restore stdout.
using LogSink = std::function<void(const std::string& line)>;
void setLogSink(LogSink sink);

// Formats a message as it is written: the prefix once, before the first line.
std::string formatLogLine(std::string_view message);

}  // namespace talvora
