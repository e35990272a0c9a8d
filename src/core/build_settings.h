#pragma once

#include <chrono>
#include <string>

#include "core/environment.h"

namespace talvora {

// The addresses and names fixed at build time. Services take this as a value so that tests can
// point them at a stand-in service on an ephemeral port.
struct BuildSettings {
    std::string apiBaseUrl;      // ends with "/"
    std::string realtimeScheme;  // "ws" or "wss"
    std::string realtimeHost;
    int realtimePort = 0;
    std::string appKey;
    std::string webCabinetUrl;  // no trailing "/"
    std::string helpPageUrl;
    std::string updateFeedUrl;
    std::string version;
    ApplicationEnvironment environment;
    // Certificates trusted besides the system's (a development service's authority); empty
    // for none. Verification itself is never relaxed.
    std::string extraCaFile;
    // A REST request that gets no data for this long fails without a response.
    std::chrono::milliseconds requestTimeout{std::chrono::seconds(30)};

    // The values compiled into this build.
    static BuildSettings fromBuild();
};

}  // namespace talvora
