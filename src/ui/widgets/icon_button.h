#pragma once

#include <QToolButton>

#include "ui/theme/icons.h"

namespace talvora {

// A flat round button with one line icon, outside keyboard focus traversal.
class IconButton : public QToolButton {
    Q_OBJECT
public:
    explicit IconButton(IconKind kind, QWidget* parent = nullptr, QColor color = {},
                        int iconSize = 18);

    void setIconKind(IconKind kind, QColor color = {});
};

}  // namespace talvora
