/*
 * Captures the calling thread's stack as raw return addresses and turns them into numbered lines
 * with the execinfo functions, demangling C++ names where a frame's text holds one. Capture ends
 * in the same symbolising step that takes addresses recorded elsewhere.
 */
#include "core/stack_trace.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace talvora {
namespace {

// backtrace_symbols gives "binary(mangled+0x12) [0xaddr]"; demangle the middle part.
std::string demangleFrame(const char* frame) {
    std::string text = frame;
    const auto open = text.find('(');
    const auto plus = text.find('+', open == std::string::npos ? 0 : open);
    // "app(+0x12)" has no name between the bracket and the plus; such frames stay as they are.
    // "app(_Z3foov+0x12)" goes on and becomes "app(foo()+0x12)".
    if (open == std::string::npos || plus == std::string::npos || plus == open + 1) return text;
    const std::string mangled = text.substr(open + 1, plus - open - 1);
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), &std::free);
    if (status != 0 || !demangled) return text;
    return text.substr(0, open + 1) + demangled.get() + text.substr(plus);
}

}  // namespace

std::string captureStackTrace(int skipFrames) {
    constexpr int kMaxFrames = 48;
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    // Frame 0 is this function, so a skip of 1 starts the trace at its caller.
    if (skipFrames >= count) return {};
    return symbolizeStackTrace(frames + skipFrames, count - skipFrames);
}

std::string symbolizeStackTrace(void* const* frames, int count) {
    if (count <= 0) return {};
    // One allocation holds both the array and its strings, so a single free releases all; null
    // makes each frame print as "?".
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count),
                                                         &std::free);
    std::string trace;
    for (int i = 0; i < count; ++i) {
        // Appended piece by piece: g++ 12 at -O2 warns (-Wrestrict) on "#" + std::string.
        trace += '#';
        trace += std::to_string(i);
        trace += ' ';
        trace += symbols ? demangleFrame(symbols.get()[i]) : std::string("?");
        if (i + 1 < count) trace += '\n';
    }
    return trace;
}

}  // namespace talvora
