#pragma once

#include "services/navigation/navigation_service.h"

class QWidget;

namespace talvora {

// Builds the screen the navigator shows for a name.
QWidget* buildScreen(Screen screen);

}  // namespace talvora
