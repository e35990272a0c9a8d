#pragma once

#include <string>

namespace talvora {

// Symbolised call stack of the caller, one frame per line. Captured where a failure is raised,
// because by the time the global handler runs the raising frames are gone.
std::string captureStackTrace(int skipFrames = 1);

// The stack where the object `thrownObject` was thrown, symbolised, or empty when it is not
// known (another platform, a sanitizer build, or too many throws since). Only failures of
// foreign kinds need it: the program's own failures capture their stack when made.
std::string stackTraceAtThrow(const void* thrownObject);

// Symbolises return addresses as captureStackTrace does.
std::string symbolizeStackTrace(void* const* frames, int count);

}  // namespace talvora
