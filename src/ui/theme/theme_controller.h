#pragma once

#include <QObject>
#include <QPalette>
#include <QVariantAnimation>

#include "ui/theme/app_theme.h"

namespace talvora {

// The theme in force for one frame. A change of brightness is animated: the palette and the
// assistant's colours pass through the colours between the two themes.
class ThemeController : public QObject {
    Q_OBJECT
public:
    static constexpr int kAnimationMs = 200;

    explicit ThemeController(QObject* parent = nullptr);

    // The theme being moved to (or shown, when no animation runs).
    const AppTheme& theme() const { return themeFor(_brightness); }
    Brightness brightness() const { return _brightness; }

    // The colours shown right now.
    const CustomColors& colors() const { return _colors; }
    const QPalette& palette() const { return _palette; }

    void setBrightness(Brightness brightness);
    // The change without animation, for the first theme of a frame.
    void setBrightnessAtOnce(Brightness brightness);

    QVariantAnimation& animation() { return _animation; }

signals:
    // Every step of the animation and every change at once.
    void changed();

private:
    void _step(double t);

    Brightness _brightness = Brightness::light;
    CustomColors _colors;
    QPalette _palette;
    CustomColors _fromColors;
    QPalette _fromPalette;
    QVariantAnimation _animation;
};

}  // namespace talvora
