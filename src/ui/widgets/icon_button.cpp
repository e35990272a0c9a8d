/*
 * Sets up a flat tool button in a fixed square 12 pixels larger than its icon, so an icon of 18
 * gives a button of 30.
 */
#include "ui/widgets/icon_button.h"

namespace talvora {

IconButton::IconButton(IconKind kind, QWidget* parent, QColor color, int iconSize)
    : QToolButton(parent) {
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(iconSize, iconSize));
    setFixedSize(iconSize + 12, iconSize + 12);
    setIconKind(kind, color);
}

void IconButton::setIconKind(IconKind kind, QColor color) { setIcon(talvora::icon(kind, color)); }

}  // namespace talvora
