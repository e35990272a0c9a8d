#pragma once

#include <string_view>
#include <vector>

namespace talvora {

// The numeric parts of a version: "1.10.2" -> 1, 10, 2. Reading stops at the first character
// that is neither a digit nor a dot ("2.0.1-beta" -> 2, 0, 1); a part without digits counts 0.
std::vector<long long> versionParts(std::string_view version);

// Compares by numeric parts, missing parts counting 0 ("1.2" equals "1.2.0"): <0, 0 or >0.
int compareVersions(std::string_view left, std::string_view right);

}  // namespace talvora
