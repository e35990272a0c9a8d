#pragma once

#include <QRectF>
#include <QStringView>

#include <span>

#include "ui/theme/icons.h"

namespace talvora {

// What a part of an icon is painted with: nothing, the icon's colour, or white.
enum class Ink { none, color, white };

struct IconStroke {
    qreal width = 0;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    Ink ink = Ink::color;
};

// One part of a line icon in a 24 × 24 box: SVG path data, a circle in `box`, or the rectangle
// `box` with round corners.
struct IconShape {
    enum class Form { path, circle, rect };
    Form form = Form::path;
    QStringView data;
    QRectF box;
    qreal cornerRadius = 0;
    Ink fill = Ink::none;
    IconStroke stroke;  // width 0: not stroked
};

inline constexpr qreal kIconBox = 24;

std::span<const IconShape> iconShapes(IconKind kind);

}  // namespace talvora
