#include "services/desktop/update/version_compare.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace talvora {

std::vector<long long> versionParts(std::string_view version) {
    std::vector<long long> parts;
    std::size_t at = 0;
    while (at < version.size() && std::isspace(static_cast<unsigned char>(version[at]))) ++at;
    if (at < version.size() && (version[at] == 'v' || version[at] == 'V')) ++at;
    long long current = 0;
    bool any = false;
    for (; at < version.size(); ++at) {
        const char c = version[at];
        if (c == '.') {
            parts.push_back(current);
            current = 0;
            any = false;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // Absurdly long parts saturate rather than overflow.
            current = current > (std::numeric_limits<long long>::max() - 9) / 10
                          ? std::numeric_limits<long long>::max()
                          : current * 10 + (c - '0');
            any = true;
        } else {
            break;
        }
    }
    if (any || !parts.empty()) parts.push_back(current);
    return parts;
}

int compareVersions(std::string_view left, std::string_view right) {
    const auto a = versionParts(left);
    const auto b = versionParts(right);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const long long x = i < a.size() ? a[i] : 0;
        const long long y = i < b.size() ? b[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace talvora
