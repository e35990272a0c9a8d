/*
 * Sends standard output into a temporary file until the first text() call or the destructor puts
 * the saved descriptor back, which ends the capture. Stdout is flushed before each switch, so
 * buffered text goes where it was meant; _saved at -1 means already restored.
 */
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

namespace talvora::test {

// Everything written to standard output while it lives.
class StdoutCapture {
public:
    StdoutCapture() : _file(std::tmpfile()) {
        std::fflush(stdout);
        _saved = dup(fileno(stdout));
        dup2(fileno(_file), fileno(stdout));
    }
    ~StdoutCapture() {
        _restore();
        std::fclose(_file);
    }
    std::string text() {
        _restore();
        std::rewind(_file);
        std::string all;
        char chunk[4096];
        while (const auto n = std::fread(chunk, 1, sizeof chunk, _file)) all.append(chunk, n);
        return all;
    }

private:
    void _restore() {
        if (_saved < 0) return;
        std::fflush(stdout);
        dup2(_saved, fileno(stdout));
        close(_saved);
        _saved = -1;
    }
    std::FILE* _file;
    int _saved = -1;
};

}  // namespace talvora::test
