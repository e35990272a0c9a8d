#pragma once

#include <string>

namespace talvora::test {

// The display of the tests' own X server; empty when Xvfb is not installed.
extern std::string x11Display;

}  // namespace talvora::test
