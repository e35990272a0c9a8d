#pragma once

// The Windows data protection of the current user (DPAPI), in plain Win32 and standard C++.

#include <cstdint>
#include <string>
#include <vector>

namespace talvora::dpapi {

// Both raise std::runtime_error with the system's error code; never with the data.
std::vector<std::uint8_t> protect(const std::string& plain);
std::string unprotect(const std::vector<std::uint8_t>& cipher);

}  // namespace talvora::dpapi
