#include "ui/widgets/plain_text_view.h"

#include <QSyntaxHighlighter>
#include <QTextBlock>

#include "ui/shell/app.h"
#include "ui/theme/app_theme.h"

namespace talvora {

// Formats the matches block by block, as part of the document's layout: painted as any
// formatted text is, instead of one overlay per match at every paint.
class PlainTextView::Marker final : public QSyntaxHighlighter {
public:
    explicit Marker(QTextDocument* document) : QSyntaxHighlighter(document) {}

    void mark(const QString& query, const QTextCharFormat& format) {
        _query = query;
        _format = format;
        rehighlight();
    }

protected:
    void highlightBlock(const QString& text) override {
        for (const Span& span : matchSpans(text, _query))
            setFormat(span.start, span.length, _format);
    }

private:
    QString _query;
    QTextCharFormat _format;
};

PlainTextView::PlainTextView(Height height, QWidget* parent)
    : QPlainTextEdit(parent), _height(height), _marker(new Marker(document())) {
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
    setPlainText(text);  // the marker formats the new blocks itself
    _marked = matchSpans(text, _query);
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
    _marker->mark(_query, matchFormat(app ? app->theme().theme() : lightTheme()));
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
