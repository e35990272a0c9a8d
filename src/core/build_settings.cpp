/*
 * Copies the constants of the build configuration into a BuildSettings value, so that its users
 * depend on the value and not on the constants.
 */
#include "core/build_settings.h"

#include "talvora_build_config.h"

namespace talvora {

BuildSettings BuildSettings::fromBuild() {
    namespace b = talvora::build;
    // Designated initializers must follow the order of the fields in the struct. The time-out
    // constant counts seconds and converts exactly: 30 would become 30000 ms.
    return BuildSettings{
        .apiBaseUrl = b::kApiBaseUrl,
        .realtimeScheme = b::kRealtimeScheme,
        .realtimeHost = b::kRealtimeHost,
        .realtimePort = b::kRealtimePort,
        .appKey = b::kAppKey,
        .webCabinetUrl = b::kWebCabinetUrl,
        .helpPageUrl = b::kHelpPageUrl,
        .updateFeedUrl = b::kUpdateFeedUrl,
        .version = b::kVersion,
        .environment = ApplicationEnvironment{b::kEnvironment},
        .extraCaFile = b::kExtraCaFile,
        .requestTimeout = std::chrono::seconds(b::kRequestTimeoutSeconds),
    };
}

}  // namespace talvora
