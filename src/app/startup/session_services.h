#pragma once

namespace talvora {

class ServiceLocator;

// The services of the desktop session that come on top of the registration table: the login
// start entry where the system has one, and pasting into the window the operator came from.
// Registered before the start-up sequence.
void registerSessionServices(ServiceLocator& registry);
// Once the window manager is registered: every time the window comes up, the window the
// operator came from is noted for pasting.
void notePasteSourceOnShow(ServiceLocator& registry);

}  // namespace talvora
