/*
 * Paints a rounded panel and its shadow with the theme's colours, for Panel itself or, through the
 * static decoration, for another view.
 */
#include "ui/widgets/panel.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/shell/app.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/custom_colors.h"

namespace talvora {
namespace {

const AppTheme& themeOf(const QWidget* view) {
    const App* app = App::of(view);
    return app ? app->theme().theme() : lightTheme();
}

}  // namespace

Panel::Panel(QWidget* parent) : QWidget(parent) {
    setContentsMargins(kShadowExtent, kShadowExtent, kShadowExtent, kShadowExtent);
}

QRect Panel::bodyRect() const {
    return rect().adjusted(kShadowExtent, kShadowExtent, -kShadowExtent, -kShadowExtent);
}

// The body needs kShadowExtent free pixels around it, or the shadow may be cut off. The painter's
// state is restored at the end.
void Panel::decoration(QPainter& painter, const QRectF& body, const QWidget* view) {
    const AppTheme& theme = themeOf(view);
    const bool dark = theme.brightness == Brightness::dark;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // A soft shadow: rings of falling strength, a little lower than the body.
    QPainterPath bodyPath;
    bodyPath.addRoundedRect(body, kRadius, kRadius);
    QColor shadow = theme.shadowColor();
    const int steps = kShadowExtent - 1;
    for (int i = steps; i >= 1; --i) {
        QPainterPath ring;
        // The largest ring, i = 7, reaches 5 above the body, 7 to the sides and 8 below, which
        // just fits kShadowExtent.
        const QRectF grown = body.adjusted(-i, -i + 2, i, i + 1);
        ring.addRoundedRect(grown, kRadius + i, kRadius + i);
        QColor layer = shadow;
        // The strength rises from 1/7 of the 0.22 share at i = 7 to all of it at i = 1, and
        // overlapping rings add up towards the body.
        layer.setAlphaF(float(shadow.alphaF() * 0.22 * (steps + 1 - i) / steps));
        painter.setBrush(layer);
        // Cutting out the body keeps the shadow from showing through the panel colour.
        painter.drawPath(ring.subtracted(bodyPath));
    }

    painter.setBrush(CustomColors::of(view).panelColor());
    if (dark) {
        QColor border = theme.focusColor();
        border.setAlphaF(0.35f);
        painter.setPen(QPen(border, 1));
        // The half pixel inset keeps the border inside the body.
        painter.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    } else {
        painter.drawPath(bodyPath);
    }
    painter.restore();
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    decoration(painter, bodyRect(), this);
}

}  // namespace talvora
