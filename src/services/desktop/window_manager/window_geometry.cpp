/*
 * Takes the window rectangle as fractions of the display, rounding only at the end.
 */
#include "services/desktop/window_manager/window_geometry.h"

#include <cmath>

namespace talvora {

QRect windowGeometryFor(QSize display) {
    const double width = display.width() * 0.5;
    const double height = display.height() * 0.7;
    // A 1000 x 1000 display gives width 500 and left 250 + 100 = 350.
    const double left = width * 0.5 + width * 0.4 * 0.5;
    const double top = (display.height() - height) / 2;
    return QRect(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)),
                 static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
}

}  // namespace talvora
