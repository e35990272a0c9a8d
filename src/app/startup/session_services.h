#pragma once

namespace talvora {

class ServiceLocator;

// The services of the desktop session that come on top of the registration table: the login
// start entry where the system has one. Registered before the start-up sequence.
void registerSessionServices(ServiceLocator& registry);

}  // namespace talvora
