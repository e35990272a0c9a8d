/*
 * Paints a link-like button entirely by itself: the base class still handles clicks, focus and the
 * text, but its own look is not drawn. Hover is tracked in the enter and leave handlers, which ask
 * for a repaint that then reads the flag.
 */
#include "ui/widgets/text_button.h"

#include <QPainter>
#include <QStyleOptionButton>

#include "ui/shell/app.h"
#include "ui/theme/app_theme.h"

namespace talvora {

TextButton::TextButton(const QString& text, QWidget* parent) : QPushButton(parent) {
    // Set here, not by the base: a text set while only the base exists would have screen
    // readers meet a plain button, for good.
    setText(text);
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
}

void TextButton::setTextAlignment(Qt::Alignment alignment) {
    _alignment = alignment;
    update();
}

void TextButton::enterEvent(QEnterEvent* event) {
    _hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void TextButton::leaveEvent(QEvent* event) {
    _hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void TextButton::paintEvent(QPaintEvent*) {
    const App* app = App::of(this);
    // A button outside an App has no theme to ask, so it draws with the light one.
    const AppTheme& theme = app ? app->theme().theme() : lightTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_hovered || isDown() || hasFocus()) {
        QColor wash = theme.focusColor();
        // Pressing wins over hover and focus. The wash goes down before the label, so it cannot
        // cover the text.
        wash.setAlphaF(isDown() ? 0.18f : 0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
    painter.setPen(isEnabled() ? theme.focusColor() : palette().color(QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(rect(), static_cast<int>(_alignment) | Qt::TextSingleLine, text());
}

}  // namespace talvora
