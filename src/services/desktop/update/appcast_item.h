#pragma once

#include <string>

namespace talvora {

// One release offered by an update feed.
struct AppcastItem {
    std::string title;
    std::string version;         // compared with ours ("sparkle:version", else the short one)
    std::string displayVersion;  // shown to the operator
    std::string downloadPage;    // the item's <link>, else its enclosure's address
    std::string os;              // "windows", "macos", "linux"; empty for every system

    bool operator==(const AppcastItem&) const = default;
};

}  // namespace talvora
