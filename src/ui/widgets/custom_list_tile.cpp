/*
 * Draws a focusable row with a wrapped title, an optional one-line subtitle and optional widgets
 * at either end. Height and painting both work from _textRect and wrapLines, so they agree on
 * where the text goes. Hovering gives the row the focus, and focus alone sets the highlight, so
 * mouse and keyboard share one selected row. A click, Return, Enter or Space runs onTap.
 */
#include "ui/widgets/custom_list_tile.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTextLayout>

#include <algorithm>
#include <limits>

#include "services/desktop/focus_service/focus_node.h"
#include "ui/shell/app.h"
#include "ui/theme/app_theme.h"
#include "ui/widgets/link_button.h"

namespace talvora {
namespace {

constexpr int kTitleMaxLines = 2;

// Lines of `text` laid out at `width`, at most `maxLines`; the last one ends with an ellipsis
// when text is left over.
QStringList wrapLines(const QString& text, const QFont& font, int width, int maxLines) {
    QStringList lines;
    // Without room no lines come back, so the title then adds no height.
    if (width <= 0) return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetrics metrics(font);
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        const QString piece = text.mid(line.textStart(), line.textLength());
        // The last allowed line takes everything from its start onwards, since eliding only the
        // laid-out piece would not show that text was left over; simplified() turns line breaks
        // into spaces.
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart()).simplified();
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(piece.trimmed());
    }
    layout.endLayout();
    if (lines.isEmpty()) lines.append(QString());
    return lines;
}

const AppTheme& themeOf(const QWidget* view) {
    const App* app = App::of(view);
    return app ? app->theme().theme() : lightTheme();
}

}  // namespace

CustomListTile::CustomListTile(Params params, QWidget* parent)
    : QWidget(parent), _params(std::move(params)) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The title may need one line or two, so layouts have to ask heightForWidth once they know the
    // width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (_params.leading) {
        _leading = new LinkButton(*_params.leading, this);
        connect(_leading, &LinkButton::clicked, this, [this] {
            if (_params.onLeadingTap) _params.onLeadingTap();
        });
    }
    // The tile becomes the Qt parent and so deletes the trailing widget along with itself.
    if (_params.trailing) _params.trailing->setParent(this);
    if (_params.focusNode) _params.focusNode->attach(this);
    _layoutChildren();
}

QFont CustomListTile::_subtitleFont() const {
    QFont face = font();
    // A font set in pixels has a point size of -1 and is left at full size; 10 points become 8.8.
    if (face.pointSizeF() > 0) face.setPointSizeF(face.pointSizeF() * 0.88);
    return face;
}

// Only left, top and width carry meaning; the height is 0 because callers stack the lines
// themselves. Too narrow a tile gives width 0, not a negative one.
QRect CustomListTile::_textRect(int width) const {
    int left = _params.paddingLeft;
    if (_leading) left += _leading->sizeHint().width() + kGap;
    int right = width - _params.paddingRight;
    if (_params.trailing) right -= _params.trailing->sizeHint().width() + kGap;
    return QRect(left, kVerticalPadding, std::max(0, right - left), 0);
}

int CustomListTile::_titleLines(int textWidth) const {
    return static_cast<int>(wrapLines(_params.title, font(), textWidth, kTitleMaxLines).size());
}

// Mirrors paintEvent: the title lines, then the subtitle with its 2 pixel gap. The end widgets can
// only raise the height, and the padding is added last.
int CustomListTile::heightForWidth(int width) const {
    const int textWidth = _textRect(width).width();
    int height = QFontMetrics(font()).lineSpacing() * _titleLines(textWidth);
    if (_params.subtitle) height += QFontMetrics(_subtitleFont()).lineSpacing() + 2;
    if (_params.trailing) height = std::max(height, _params.trailing->sizeHint().height());
    if (_leading) height = std::max(height, _leading->sizeHint().height());
    return height + 2 * kVerticalPadding;
}

QSize CustomListTile::sizeHint() const {
    const int width = 320;
    return {width, heightForWidth(width)};
}

QSize CustomListTile::minimumSizeHint() const { return {80, heightForWidth(80)}; }

// The leading button is centred on the first title line, not on the row: with a line of 20 and a
// button of 24 it starts 2 pixels above the line. The trailing widget is centred on the whole
// height.
void CustomListTile::_layoutChildren() {
    if (_leading) {
        const QSize hint = _leading->sizeHint();
        const int lineHeight = QFontMetrics(font()).lineSpacing();
        _leading->setGeometry(_params.paddingLeft, kVerticalPadding + (lineHeight - hint.height()) / 2,
                              hint.width(), hint.height());
    }
    if (_params.trailing) {
        const QSize hint = _params.trailing->sizeHint();
        _params.trailing->setGeometry(width() - _params.paddingRight - hint.width(),
                                      (height() - hint.height()) / 2, hint.width(), hint.height());
    }
}

void CustomListTile::resizeEvent(QResizeEvent*) { _layoutChildren(); }

void CustomListTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const AppTheme& theme = themeOf(this);
    if (_highlighted) {
        painter.setRenderHint(QPainter::Antialiasing);
        QColor wash = theme.focusColor();
        wash.setAlphaF(theme.brightness == Brightness::light ? 0.10f : 0.16f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 6, 6);
    }
    QRect text = _textRect(width());
    const QFontMetrics titleMetrics(font());
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    int y = text.top();
    // Same font, width and limit as in heightForWidth; otherwise the text might not fit the height
    // that was asked for.
    for (const QString& line : wrapLines(_params.title, font(), text.width(), kTitleMaxLines)) {
        painter.drawText(QRect(text.left(), y, text.width(), titleMetrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += titleMetrics.lineSpacing();
    }
    if (_params.subtitle) {
        const QFont face = _subtitleFont();
        const QFontMetrics metrics(face);
        painter.setFont(face);
        painter.setPen(theme.secondaryTextColor());
        painter.drawText(QRect(text.left(), y + 2, text.width(), metrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(*_params.subtitle, Qt::ElideRight, text.width()));
    }
}

void CustomListTile::enterEvent(QEnterEvent* event) {
    // The mouse reason matters: focusInEvent does not scroll for it, so the list stays still under
    // the pointer.
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    QWidget::enterEvent(event);
}

// The base handler is not called, as it would ignore the event and the press would travel on to
// the parent.
void CustomListTile::mousePressEvent(QMouseEvent* event) {
    _pressed = event->button() == Qt::LeftButton;
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
}

void CustomListTile::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the row cancels the click.
    const bool click = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    _pressed = false;
    if (click) activate();
}

void CustomListTile::activate() {
    if (_params.onTap) _params.onTap();
}

void CustomListTile::focusInEvent(QFocusEvent* event) {
    _setHighlighted(true);
    QWidget::focusInEvent(event);
    // Finds the nearest enclosing scroll area; focus that arrives by other means than the mouse
    // scrolls the row into view.
    if (auto* scroll = [this]() -> QScrollArea* {
            for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
                if (auto* area = qobject_cast<QScrollArea*>(w)) return area;
            }
            return nullptr;
        }();
        scroll && event->reason() != Qt::MouseFocusReason) {
        scroll->ensureWidgetVisible(this, 0, 0);
    }
}

void CustomListTile::focusOutEvent(QFocusEvent* event) {
    _setHighlighted(false);
    QWidget::focusOutEvent(event);
}

void CustomListTile::_setHighlighted(bool highlighted) {
    // Repeats stop here, so onFocusChange hears only real changes.
    if (highlighted == _highlighted) return;
    _highlighted = highlighted;
    if (_leading) _leading->setHighlighted(highlighted);
    update();
    if (_params.onFocusChange) _params.onFocusChange(highlighted);
}

void CustomListTile::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // A held key activates once; its repeats are swallowed rather than passed on.
            if (!event->isAutoRepeat()) activate();
            return;
        case Qt::Key_Up:
            // With no row left in that direction, the key goes on to the enclosing widget.
            if (_moveFocus(-1)) return;
            break;
        case Qt::Key_Down:
            if (_moveFocus(+1)) return;
            break;
        default:
            break;
    }
    // Not ours: the enclosing list (the focus scope) sees it next.
    event->ignore();
}

// Picks the nearest visible sibling above or below by y, whatever order the rows were created in.
// From y 40 with direction -1, a row at 0 has distance 40, while one at 80 has -40 and is skipped.
bool CustomListTile::_moveFocus(int direction) {
    if (!parentWidget()) return false;
    CustomListTile* best = nullptr;
    int bestDistance = std::numeric_limits<int>::max();
    const auto rows = parentWidget()->findChildren<CustomListTile*>(Qt::FindDirectChildrenOnly);
    for (CustomListTile* row : rows) {
        if (row == this || !row->isVisible()) continue;
        const int distance = (row->y() - y()) * direction;
        if (distance > 0 && distance < bestDistance) {
            best = row;
            bestDistance = distance;
        }
    }
    if (!best) return false;
    // A keyboard reason makes focusInEvent scroll to the row.
    best->setFocus(direction < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

}  // namespace talvora
