#pragma once

// The Windows data protection of the current user (DPAPI), in plain Win32 and standard C++.

#include <cstdint>
#include <string>
#include <vector>

namespace talvora::dpapi {

// Both raise std::runtime_error with the system's error code; never with the data. Protection
// adds no entropy of its own, so any build of the program reads what another wrote; unprotect
// also reads blobs of earlier builds, which added a fixed entropy.
std::vector<std::uint8_t> protect(const std::string& plain);
std::string unprotect(const std::vector<std::uint8_t>& cipher);

// Whether the blob is one of an earlier build's, to be protected anew.
bool madeWithLegacyEntropy(const std::vector<std::uint8_t>& cipher);

}  // namespace talvora::dpapi
