#pragma once

#include <QColor>
#include <QRgb>

#include "ui/theme/theme_extension.h"

class QWidget;

namespace talvora {

// The four colours of this assistant that each theme carries, 32-bit ARGB.
class CustomColors final : public ThemeExtension {
public:
    CustomColors(QRgb panelColor, QRgb contrastColor, QRgb linkColor, QRgb paleColor)
        : _panelColor(panelColor), _contrastColor(contrastColor), _linkColor(linkColor),
          _paleColor(paleColor) {}

    // The colours in force for a view: those of its frame's theme, mid-animation included.
    static const CustomColors& of(const QWidget* view);

    QColor panelColor() const { return QColor::fromRgba(_panelColor); }
    QColor contrastColor() const { return QColor::fromRgba(_contrastColor); }
    QColor linkColor() const { return QColor::fromRgba(_linkColor); }
    QColor paleColor() const { return QColor::fromRgba(_paleColor); }

    // The colours at position t between this set (0) and `other` (1), channel by channel.
    // Another kind of extension leaves this set as it is.
    CustomColors lerp(const ThemeExtension* other, double t) const;

    bool operator==(const CustomColors& other) const {
        return _panelColor == other._panelColor && _contrastColor == other._contrastColor &&
               _linkColor == other._linkColor && _paleColor == other._paleColor;
    }

private:
    QRgb _panelColor;
    QRgb _contrastColor;
    QRgb _linkColor;
    QRgb _paleColor;
};

// Linear interpolation of each of the four channels, rounded to the nearest step.
QRgb lerpRgba(QRgb from, QRgb to, double t);

}  // namespace talvora
