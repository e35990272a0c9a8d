/*
 * Mixes packed ARGB colours channel by channel and finds the colour set that applies to a widget.
 */
#include "ui/theme/custom_colors.h"

#include <algorithm>
#include <cmath>

#include "ui/shell/app.h"
#include "ui/theme/app_theme.h"

namespace talvora {
namespace {

int lerpChannel(int from, int to, double t) {
    const long value = std::lround(from + (to - from) * t);
    // An overshooting t would leave the byte range: from 200 to 255 at t = 1.2 gives 266, held at
    // 255.
    return static_cast<int>(std::clamp(value, 0L, 255L));
}

}  // namespace

QRgb lerpRgba(QRgb from, QRgb to, double t) {
    return qRgba(lerpChannel(qRed(from), qRed(to), t), lerpChannel(qGreen(from), qGreen(to), t),
                 lerpChannel(qBlue(from), qBlue(to), t), lerpChannel(qAlpha(from), qAlpha(to), t));
}

CustomColors CustomColors::lerp(const ThemeExtension* other, double t) const {
    const auto* colors = dynamic_cast<const CustomColors*>(other);
    // The cast also yields null for a null `other`, so that case returns a copy of this set too.
    if (!colors) return *this;
    return CustomColors(lerpRgba(_panelColor, colors->_panelColor, t),
                        lerpRgba(_contrastColor, colors->_contrastColor, t),
                        lerpRgba(_linkColor, colors->_linkColor, t),
                        lerpRgba(_paleColor, colors->_paleColor, t));
}

const CustomColors& CustomColors::of(const QWidget* view) {
    // Without an App around the view, the light set is used.
    if (const App* app = App::of(view)) return app->theme().colors();
    return lightTheme().customColors;
}

}  // namespace talvora
