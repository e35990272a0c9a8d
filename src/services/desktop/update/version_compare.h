#pragma once

#include <string_view>
#include <vector>

namespace talvora {

// The numeric parts of a version: "1.10.2" -> 1, 10, 2. Reading stops at the first character
// that is neither a digit nor a dot ("2.0.1-beta" -> 2, 0, 1); a part without digits counts 0.
std::vector<long long> versionParts(std::string_view version);

// Compares as semantic versions: by numeric parts first, missing parts counting 0 ("1.2" equals
// "1.2.0"); then a pre-release after "-" is older than its release ("2.0.1-beta" < "2.0.1") and
// pre-releases compare identifier by identifier ("alpha.2" < "alpha.10" < "beta"). Build
// metadata after "+" is ignored. Returns <0, 0 or >0.
int compareVersions(std::string_view left, std::string_view right);

}  // namespace talvora
