// Records the stack at every throw, so that a foreign failure (one of the toolkit's or the
// standard library's, which carries no trace of its own) can be logged with the stack where it
// was thrown rather than the handler's. The C++ runtime has no throw hook, so the program puts
// itself in front of __cxa_throw and then calls the runtime's: on glibc the executable defines
// __cxa_throw (exported by -rdynamic, it takes precedence over the runtime's for every library);
// with mingw the linker's --wrap sends the program's own throws here (a DLL's throws go without).
// At the throw only raw return addresses are copied into a small per-thread ring; naming them is
// left to the rare failure that gets logged. Sanitizer runtimes intercept __cxa_throw
// themselves, so those builds go without.

#include "core/stack_trace.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TALVORA_NO_THROW_HOOK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TALVORA_NO_THROW_HOOK 1
#elif defined(__linux__) && defined(__GLIBC__)
#define TALVORA_THROW_HOOK_GLIBC 1
#elif defined(_WIN32) && defined(__MINGW32__)
#define TALVORA_THROW_HOOK_WRAP 1
#else
#define TALVORA_NO_THROW_HOOK 1
#endif

#ifndef TALVORA_NO_THROW_HOOK

#if defined(TALVORA_THROW_HOOK_GLIBC)
#include <dlfcn.h>
#include <execinfo.h>
#else
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace talvora {
namespace {

constexpr int kMaxFrames = 48;
constexpr unsigned kRemembered = 8;  // throws in flight at once on one thread, generously

struct ThrowRecord {
    const void* object;
    int count;
    void* frames[kMaxFrames];
};

// Trivial types only: no constructor runs on the throw path.
thread_local ThrowRecord tRecords[kRemembered];
thread_local unsigned tNext;

}  // namespace

std::string stackTraceAtThrow(const void* thrownObject) {
    if (thrownObject == nullptr) return {};
    // Newest first: a freed object's address may have been reused by a later throw.
    for (unsigned back = 1; back <= kRemembered; ++back) {
        const ThrowRecord& record = tRecords[(tNext - back) % kRemembered];
        if (record.object == thrownObject) {
            // Frame 0 is the hook.
            return record.count > 1 ? symbolizeStackTrace(record.frames + 1, record.count - 1)
                                    : std::string();
        }
    }
    return {};
}

namespace {

// Inlined into the hook, so that frame 0 is the hook itself.
[[gnu::always_inline]] inline void recordThrow(void* object) {
    ThrowRecord& record = tRecords[tNext++ % kRemembered];
    record.object = object;
#if defined(TALVORA_THROW_HOOK_GLIBC)
    record.count = backtrace(record.frames, kMaxFrames);
#else
    record.count = CaptureStackBackTrace(0, kMaxFrames, record.frames, nullptr);
#endif
}

}  // namespace
}  // namespace talvora

#if defined(TALVORA_THROW_HOOK_GLIBC)

namespace {

using ThrowFunction = void (*)(void*, std::type_info*, void (*)(void*));

ThrowFunction runtimeThrow() {
    static const ThrowFunction real =
        reinterpret_cast<ThrowFunction>(dlsym(RTLD_NEXT, "__cxa_throw"));
    return real;
}

}  // namespace

// The GNU spelling: cxxabi.h declares it first, and clang takes [[noreturn]] only there.
extern "C" __attribute__((noreturn)) void __cxa_throw(void* object, std::type_info* type,
                                                      void (*destroy)(void*)) {
    talvora::recordThrow(object);
    const ThrowFunction real = runtimeThrow();
    if (real == nullptr) std::abort();
    real(object, type, destroy);
    __builtin_unreachable();
}

#else

extern "C" __attribute__((noreturn)) void __real___cxa_throw(void* object, std::type_info* type,
                                                             void (*destroy)(void*));

extern "C" __attribute__((noreturn)) void __wrap___cxa_throw(void* object, std::type_info* type,
                                                             void (*destroy)(void*)) {
    talvora::recordThrow(object);
    __real___cxa_throw(object, type, destroy);
}

#endif

#else

namespace talvora {

std::string stackTraceAtThrow(const void*) { return {}; }

}  // namespace talvora

#endif
