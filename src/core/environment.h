#pragma once

#include <string>

namespace talvora {

// The build's environment name: "win", "mac", "nix", "web", "ios" or "android".
struct ApplicationEnvironment {
    std::string name;

    bool iOsorMacos() const { return name == "mac" || name == "ios"; }
    bool isDesktop() const { return name == "win" || name == "mac" || name == "nix"; }
};

}  // namespace talvora
