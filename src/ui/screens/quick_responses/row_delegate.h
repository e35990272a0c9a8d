#pragma once

#include <QColor>
#include <QStyledItemDelegate>

#include <vector>

#include "ui/widgets/match_spans.h"

namespace talvora {

struct AppTheme;

// The theme of the frame a view belongs to; the light one outside any frame.
const AppTheme& currentTheme(const QWidget* view);

// The wash over the focused row, and the row's colour with it on a panel of `panel`.
QColor focusWash(const AppTheme& theme);
QColor focusedRowColor(const AppTheme& theme, const QColor& panel);

// Set on a list or tree while the identifier link of its current row has the keyboard focus.
inline constexpr const char* kLinkFocusProperty = "linkFocused";
bool linkHasFocus(const QWidget* view, const QModelIndex& index);

// Paints a row as the list tile does: identifier link, title, second line and, for the tree,
// a chevron. Texts are painted as plain text.
class RowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Data roles of the identifier, the second line, whether the row has children and whether
    // it is expanded (a negative role: the row has no chevron).
    RowDelegate(int leadingRole, int subtitleRole, int hasChildrenRole, int expandedRole,
                QObject* parent = nullptr);

    // Where the identifier link of the row in `rowRect` is painted.
    QRect leadingRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    // The title as painted: one or two lines, the second cut with an ellipsis.
    QStringList titleLines(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    // Marks the matches of the search query in the titles; empty for none.
    void setHighlight(const QString& query) { _highlight = query; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // A line of the title: its text as painted and where it starts in the title; `shown` is how
    // much of the title it paints before an ellipsis, if it has one.
    struct TitleLine {
        QString text;
        int start = 0;
        int shown = 0;
    };
    std::vector<TitleLine> _titleLines(const QString& title, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const;
    static QString _title(const QModelIndex& index);
    static void _paintMatches(QPainter* painter, const TitleLine& line,
                              const std::vector<Span>& matches, const QRect& lineRect,
                              const QFont& font, const AppTheme& theme);
    QRect _textRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    int _leadingRole;
    int _subtitleRole;
    int _hasChildrenRole;
    int _expandedRole;
    QString _highlight;
};

}  // namespace talvora
