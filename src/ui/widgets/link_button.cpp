/*
 * Draws a button as a single line of text that looks like a link while it is highlighted or has
 * the keyboard focus.
 */
#include "ui/widgets/link_button.h"

#include <QKeyEvent>
#include <QPainter>

#include "ui/theme/custom_colors.h"

namespace talvora {

LinkButton::LinkButton(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the link, but a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

void LinkButton::setHighlighted(bool highlighted) {
    if (highlighted == _highlighted) return;
    _highlighted = highlighted;
    update();
}

QSize LinkButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 4, metrics.height() + 2};
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont face = font();
    const bool lit = _highlighted || hasFocus();
    face.setUnderline(lit);
    painter.setFont(face);
    painter.setPen(lit ? CustomColors::of(this).linkColor() : palette().color(QPalette::Text));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void LinkButton::keyPressEvent(QKeyEvent* event) {
    // QAbstractButton handles Space itself but not Enter, so Enter is added here and other keys go
    // to the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

}  // namespace talvora
