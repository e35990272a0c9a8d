/*
 * Collects log lines in a vector through the log sink; destruction sets an empty sink, not the
 * previous one.
 */
#include "core/logger.h"
#include "test_support.h"

namespace talvora::test {

LogCapture::LogCapture() {
    setLogSink([this](const std::string& line) { _lines.push_back(line); });
}

LogCapture::~LogCapture() { setLogSink({}); }

std::string LogCapture::joined() const {
    std::string all;
    for (const auto& line : _lines) all += line + "\n";
    return all;
}

}  // namespace talvora::test
