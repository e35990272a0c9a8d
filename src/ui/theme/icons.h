#pragma once

#include <QColor>
#include <QIcon>

namespace talvora {

enum class IconKind {
    refresh,
    minimize,
    close,
    back,
    error,
    settings,
    eye,
    eyeOff,
    chevronRight,
    chevronDown,
    copy,
    cloud,
    list,
};
inline constexpr int kIconKindCount = int(IconKind::list) + 1;

// Line icons drawn from the shapes of icon_shapes.h. Without a colour they take the text colour of
// the palette in force when painted, so they follow the theme as it changes.
QIcon icon(IconKind kind, QColor color = {});

}  // namespace talvora
