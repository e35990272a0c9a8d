/*
 * Orders version strings by their numbers first and their pre-release second. versionParts() reads
 * the leading dotted numbers and stops at the first other character; compareVersions() compares
 * those and turns to the text after the dash only when they are equal. Text after a plus sign has
 * no influence.
 */
#include "services/desktop/update/version_compare.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace talvora {

namespace {

bool isNumeric(std::string_view identifier) {
    return !identifier.empty() && std::all_of(identifier.begin(), identifier.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

// The pre-release of a version: what follows the first "-" up to any "+", empty for a release.
std::string_view preRelease(std::string_view version) {
    const auto dash = version.find('-');
    if (dash == std::string_view::npos) return {};
    const auto plus = version.find('+');
    // In "1.0+a-b" the dash belongs to the build text, so there is no pre-release.
    if (plus != std::string_view::npos && plus < dash) return {};
    // For "1.2.0-rc.1+5" the dash is at 5 and the plus at 10, which gives four characters: "rc.1".
    return version.substr(dash + 1, plus == std::string_view::npos ? plus : plus - dash - 1);
}

int compareIdentifiers(std::string_view a, std::string_view b) {
    const bool numericA = isNumeric(a);
    const bool numericB = isNumeric(b);
    if (numericA && numericB) {
        // Without leading zeros the longer number is the larger, so numbers of any length compare
        // without conversion: "007" becomes "7" and sorts before "12". A number of zeros only
        // becomes empty.
        a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
        b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    } else if (numericA != numericB) {
        return numericA ? -1 : 1;  // numbers come before words
    }
    const int order = a.compare(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int comparePreReleases(std::string_view a, std::string_view b) {
    // An empty pre-release means a finished release, which ranks above its own pre-releases: 1.2.0
    // comes after 1.2.0-rc.1.
    if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : a.empty() ? 1 : -1;
    while (true) {
        const auto dotA = a.find('.');
        const auto dotB = b.find('.');
        if (const int order = compareIdentifiers(a.substr(0, dotA), b.substr(0, dotB))) {
            return order;
        }
        if (dotA == std::string_view::npos || dotB == std::string_view::npos) {
            // All shared identifiers were equal, so the one with more of them is higher: "rc"
            // comes before "rc.1".
            return dotA == dotB ? 0 : dotA == std::string_view::npos ? -1 : 1;
        }
        a.remove_prefix(dotA + 1);
        b.remove_prefix(dotB + 1);
    }
}

}  // namespace

// Gives "v1.2" as 1 and 2, "1." as 1 and 0, and an empty list when no number or dot leads the
// text, which parse() uses to reject an item.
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
        // Missing parts count as zero, so 1.2 equals 1.2.0.
        const long long x = i < a.size() ? a[i] : 0;
        const long long y = i < b.size() ? b[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return comparePreReleases(preRelease(left), preRelease(right));
}

}  // namespace talvora
