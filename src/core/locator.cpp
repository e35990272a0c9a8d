/*
 * Supplies the non-template parts of the service registry: the environment test each registration
 * passes through, the readable type names for its error texts, and the one process-wide instance,
 * built on first use.
 */
#include "core/locator.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "core/build_settings.h"

namespace talvora {

std::string demangledTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

bool ServiceLocator::appliesTo(const Environments& environments) const {
    // An empty list means no restriction, so the registration applies everywhere.
    return environments.empty() ||
           std::find(environments.begin(), environments.end(), _environment) != environments.end();
}

ServiceLocator& locator() {
    static ServiceLocator instance(BuildSettings::fromBuild().environment.name);
    return instance;
}

}  // namespace talvora
