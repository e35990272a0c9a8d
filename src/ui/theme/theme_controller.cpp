/*
 * Fades colours and palette from those on show to those of the chosen theme. setBrightness starts
 * an animation whose values drive _step; setBrightnessAtOnce calls _step directly with the end
 * value.
 */
#include "ui/theme/theme_controller.h"

namespace talvora {

// _colors and _palette are declared before the two copies, so the copies read initialised values.
ThemeController::ThemeController(QObject* parent)
    : QObject(parent),
      _colors(lightTheme().customColors),
      _palette(lightTheme().palette),
      _fromColors(_colors),
      _fromPalette(_palette) {
    _animation.setDuration(kAnimationMs);
    _animation.setStartValue(0.0);
    _animation.setEndValue(1.0);
    _animation.setEasingCurve(QEasingCurve::Linear);
    connect(&_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { _step(value.toDouble()); });
}

void ThemeController::setBrightness(Brightness brightness) {
    if (brightness == _brightness) return;
    _animation.stop();
    // Start from what is shown, so a change in the middle of another does not jump.
    _fromColors = _colors;
    _fromPalette = _palette;
    // Set before start(), because _step finds its target through theme().
    _brightness = brightness;
    _animation.start();
}

void ThemeController::setBrightnessAtOnce(Brightness brightness) {
    _animation.stop();
    _brightness = brightness;
    _fromColors = theme().customColors;
    _fromPalette = theme().palette;
    _step(1.0);
}

void ThemeController::_step(double t) {
    const AppTheme& target = theme();
    _colors = _fromColors.lerp(&target.customColors, t);
    // The last step takes the target palette itself, so nothing of the blend remains.
    _palette = t >= 1.0 ? target.palette : lerpPalette(_fromPalette, target.palette, t);
    emit changed();
}

}  // namespace talvora
