#pragma once

namespace talvora {

class ServiceLocator;

// The services of the desktop session that come on top of the registration table: the login
// start entry where the system has one, and pasting into the window the operator came from.
// Registered before the start-up sequence.
void registerSessionServices(ServiceLocator& registry);

}  // namespace talvora
