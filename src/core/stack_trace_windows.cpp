/*
 * Captures return addresses with the Windows API and describes each by module, symbol, offset and
 * address. Symbol lookup goes through DbgHelp, set up at the first frame described; names it finds
 * are then demangled by the C++ runtime. The whole symbolising loop runs under one process-wide
 * lock, while capturing the addresses needs none.
 */
#include "core/stack_trace.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <dbghelp.h>

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace talvora {
namespace {

// DbgHelp is single-threaded and wants one initialisation per process.
std::mutex& dbgHelpLock() {
    static std::mutex lock;
    return lock;
}

bool symbolsReady(HANDLE process) {
    // Runs once; a failed initialisation is remembered too, and later frames then go without
    // symbols. Reached only with dbgHelpLock held.
    static const bool ready = [process] {
        SymSetOptions(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_FAIL_CRITICAL_ERRORS);
        return SymInitialize(process, nullptr, TRUE) != FALSE;
    }();
    return ready;
}

// g++ names are Itanium-mangled, which DbgHelp's own undecoration does not know.
std::string demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> text(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    // A name that does not demangle, such as a plain C function's, is returned unchanged.
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

std::string moduleName(const void* address) {
    HMODULE module = nullptr;
    // The flags make the call take an address inside the module instead of a name, and leave the
    // reference count alone, so the handle needs no release.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module)) {
        return "?";
    }
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    std::string name(path, length);
    const auto slash = name.find_last_of("\\/");
    // Keeps the file name only: "C:\app\tool.exe" gives "tool.exe".
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// "module(symbol+0x12) [0xaddr]", the shape the other platforms print.
std::string describeFrame(HANDLE process, void* frame) {
    const auto address = reinterpret_cast<DWORD64>(frame);
    // SYMBOL_INFO ends in a variable-length name, so the buffer carries 256 bytes beyond the
    // struct for it.
    alignas(SYMBOL_INFO) char buffer[sizeof(SYMBOL_INFO) + 256] = {};
    auto* symbol = reinterpret_cast<SYMBOL_INFO*>(buffer);
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = 255;
    DWORD64 displacement = 0;
    std::string text = moduleName(frame) + "(";
    // Without a symbol the brackets stay empty, as in "tool.exe() [0x1234]", so the address can
    // still be looked up later.
    if (symbolsReady(process) && SymFromAddr(process, address, &displacement, symbol)) {
        char offset[32];
        std::snprintf(offset, sizeof offset, "+0x%llx",
                      static_cast<unsigned long long>(displacement));
        text += demangled(symbol->Name) + offset;
    }
    char where[40];
    std::snprintf(where, sizeof where, ") [0x%llx]", static_cast<unsigned long long>(address));
    return text + where;
}

}  // namespace

std::string captureStackTrace(int skipFrames) {
    constexpr int kMaxFrames = 48;
    void* frames[kMaxFrames];
    // The system does the skipping here: with 1, this function's own frame is left out.
    const int count = CaptureStackBackTrace(static_cast<DWORD>(skipFrames), kMaxFrames, frames,
                                            nullptr);
    return symbolizeStackTrace(frames, count);
}

std::string symbolizeStackTrace(void* const* frames, int count) {
    if (count <= 0) return {};
    // Held across all frames, since describeFrame calls DbgHelp without locking.
    const std::lock_guard<std::mutex> guard(dbgHelpLock());
    HANDLE process = GetCurrentProcess();
    std::string trace;
    for (int i = 0; i < count; ++i) {
        trace += '#';
        trace += std::to_string(i);
        trace += ' ';
        trace += describeFrame(process, frames[i]);
        if (i + 1 < count) trace += '\n';
    }
    return trace;
}

}  // namespace talvora
