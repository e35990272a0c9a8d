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

// Line icons drawn from small vector sources. Without a colour they take the text colour of
// the palette in force when painted, so they follow the theme as it changes.
QIcon icon(IconKind kind, QColor color = {});

}  // namespace talvora
