#pragma once

#include "ui/theme/app_theme.h"

namespace talvora {

// The desktop's light or dark preference, read from the platform's palette the first time it is
// asked, before the assistant puts its own palette in place.
Brightness systemBrightness();

}  // namespace talvora
