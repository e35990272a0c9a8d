#pragma once

#include <QPainterPath>
#include <QString>
#include <QStringView>

namespace talvora {

// The path of SVG path data (the "d" attribute, full SVG 1.1 grammar). Arcs become cubic
// curves. Malformed data gives an empty path and, in *error, the reason and where it was found;
// valid data leaves *error empty.
QPainterPath svgPath(QStringView data, QString* error = nullptr);

}  // namespace talvora
