#pragma once

#include <string>

namespace talvora::box {

// The readable name of a C++ type, for failure texts.
std::string demangle(const char* mangled);

}  // namespace talvora::box
