#pragma once

#include <functional>
#include <memory>

#include "core/locator.h"

namespace talvora {

// A service found when it is needed rather than when the caller is built: the registry builds
// the desktop services in a fixed order in which some come before the services they call.
template <typename T>
using ServiceLookup = std::function<std::shared_ptr<T>()>;

template <typename T>
ServiceLookup<T> lookupInLocator() {
    return [] { return locator().get<T>(); };
}

}  // namespace talvora
