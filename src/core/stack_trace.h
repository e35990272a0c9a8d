#pragma once

#include <string>

namespace talvora {

// Symbolised call stack of the caller, one frame per line. Captured where a failure is raised,
// because by the time the global handler runs the raising frames are gone.
std::string captureStackTrace(int skipFrames = 1);

}  // namespace talvora
