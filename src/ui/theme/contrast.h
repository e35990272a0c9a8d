#pragma once

#include <QColor>

namespace talvora {

// WCAG contrast ratio between two opaque colours, from 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);

// `colour` over `background`, with its alpha.
QColor blend(const QColor& colour, const QColor& background);

// `colour`, made lighter or darker (away from the background) only as far as needed to read at
// `ratio` against `background`; the hue stays.
QColor readableOn(const QColor& colour, const QColor& background, double ratio = 4.5);

}  // namespace talvora
