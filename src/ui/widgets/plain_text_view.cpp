#include "ui/widgets/plain_text_view.h"

#include <QTextBlock>

#include "ui/shell/app.h"
#include "ui/theme/app_theme.h"

namespace talvora {

PlainTextView::PlainTextView(Height height, QWidget* parent)
    : QPlainTextEdit(parent), _height(height) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setTabChangesFocus(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (_height == Height::FitsText) setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    document()->setDocumentMargin(0);
    // On the panel, like a label.
    QPalette transparent = palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    setPalette(transparent);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding,
                  _height == Height::FitsText ? QSizePolicy::Fixed : QSizePolicy::Expanding);
}

void PlainTextView::setText(const QString& text) {
    setPlainText(text);
    _mark();
    _fitHeight();
}

void PlainTextView::setHighlight(const QString& query) {
    if (query == _query) return;
    _query = query;
    _mark();
}

void PlainTextView::_mark() {
    _marked = matchSpans(toPlainText(), _query);
    const App* app = App::of(this);
    const QTextCharFormat format = matchFormat(app ? app->theme().theme() : lightTheme());
    QList<QTextEdit::ExtraSelection> selections;
    for (const Span& span : _marked) {
        QTextCursor cursor(document());
        cursor.setPosition(span.start);
        cursor.setPosition(span.start + span.length, QTextCursor::KeepAnchor);
        selections.append({cursor, format});
    }
    setExtraSelections(selections);
}

void PlainTextView::_fitHeight() {
    if (_height != Height::FitsText) return;
    qreal lines = 0;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next())
        lines += blockBoundingRect(block).height();
    const QMargins margins = contentsMargins();
    setFixedHeight(qCeil(lines) + margins.top() + margins.bottom());
}

void PlainTextView::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    _fitHeight();
}

void PlainTextView::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    // The theme reaches the widget as a new palette, or with the frame it is put in.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) _mark();
}

}  // namespace talvora
