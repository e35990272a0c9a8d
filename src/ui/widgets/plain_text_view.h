#pragma once

#include <QPlainTextEdit>
#include <vector>

#include "ui/widgets/match_spans.h"

namespace talvora {

// Read-only plain text, selectable with the mouse and the keyboard, with every match of a
// search query marked through text formats: the text is never taken as markup. A query is
// matched line by line (a query has no line breaks). It scrolls, or
// takes the height its text needs at its width.
class PlainTextView final : public QPlainTextEdit {
    Q_OBJECT
public:
    enum class Height { Scrolls, FitsText };
    explicit PlainTextView(Height height, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return toPlainText(); }
    // Marks the matches of `query`; an empty query marks nothing.
    void setHighlight(const QString& query);
    const std::vector<Span>& marked() const { return _marked; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _mark();
    void _fitHeight();

    class Marker;
    Height _height;
    Marker* _marker;
    QString _query;
    std::vector<Span> _marked;
};

}  // namespace talvora
