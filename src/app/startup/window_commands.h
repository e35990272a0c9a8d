#pragma once

#include "app/startup/command_line.h"

namespace talvora {

class ServiceLocator;

// Carries out a command of a later start (or of this start's own command line) on the window.
// A quit asks the application to quit, which ends it cleanly. Before the window exists, the
// command decides whether it shows itself once it is ready.
void applyWindowCommand(ServiceLocator& registry, InstanceCommand command);

}  // namespace talvora
