#pragma once

#include <QRect>
#include <QSize>

namespace talvora {

// Where the window sits on a display of the given full size: half its width, 70 % of its
// height, 0.1 of the width right of centre, vertically centred.
QRect windowGeometryFor(QSize display);

}  // namespace talvora
