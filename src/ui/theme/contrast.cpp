/*
 * Measures how well one colour reads on another, and shifts a colour's lightness until it reads
 * well enough.
 */
#include "ui/theme/contrast.h"

#include <algorithm>
#include <cmath>

namespace talvora {
namespace {

double channel(double value) {
    // Turns an sRGB channel into linear light, since luminance is a sum of linear values; 0.5
    // becomes about 0.214.
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour) {
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the argument order does not matter. White on black gives
    // 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor blend(const QColor& colour, const QColor& background) {
    const double a = colour.alphaF();
    return QColor::fromRgbF(float(colour.redF() * a + background.redF() * (1 - a)),
                            float(colour.greenF() * a + background.greenF() * (1 - a)),
                            float(colour.blueF() * a + background.blueF() * (1 - a)));
}

QColor readableOn(const QColor& colour, const QColor& background, double ratio) {
    QColor result = colour.toHsl();
    result.setAlpha(255);
    // Near 0.18 black and white contrast equally with the background, about 4.6 each, so the
    // chosen direction can reach the default 4.5. A higher ratio may stay unmet when the steps run
    // out.
    const bool darken = luminance(background) > 0.18;
    for (int step = 0; step < 100 && contrastRatio(result, background) < ratio; ++step) {
        const float lightness = result.hslSaturationF() >= 0 ? result.lightnessF() : 0;
        const float next = std::clamp(lightness + (darken ? -0.01f : 0.01f), 0.0f, 1.0f);
        result.setHslF(result.hslHueF(), result.hslSaturationF(), next);
    }
    return result.toRgb();
}

}  // namespace talvora
