#pragma once

#include <QStyledItemDelegate>

namespace talvora {

struct AppTheme;

// The theme of the frame a view belongs to; the light one outside any frame.
const AppTheme& currentTheme(const QWidget* view);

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

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int _leadingRole;
    int _subtitleRole;
    int _hasChildrenRole;
    int _expandedRole;
};

}  // namespace talvora
