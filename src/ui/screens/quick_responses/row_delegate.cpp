#include "ui/screens/quick_responses/row_delegate.h"

#include <QApplication>
#include <QPainter>

#include "ui/shell/app.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/custom_colors.h"
#include "ui/theme/icons.h"

namespace talvora {
namespace {

constexpr int kPadding = 12;
constexpr int kGap = 12;
constexpr int kChevron = 16;

}  // namespace

const AppTheme& currentTheme(const QWidget* view) {
    const App* app = App::of(view);
    return app ? app->theme().theme() : lightTheme();
}

RowDelegate::RowDelegate(int leadingRole, int subtitleRole, int hasChildrenRole, int expandedRole,
                         QObject* parent)
    : QStyledItemDelegate(parent),
      _leadingRole(leadingRole),
      _subtitleRole(subtitleRole),
      _hasChildrenRole(hasChildrenRole),
      _expandedRole(expandedRole) {}

QRect RowDelegate::leadingRect(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString leading = index.data(_leadingRole).toString();
    const int width = option.fontMetrics.horizontalAdvance(leading);
    return {option.rect.left() + kPadding, option.rect.top(), width, option.rect.height()};
}

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const auto* view = qobject_cast<const QWidget*>(option.widget);
    const AppTheme& theme = currentTheme(view);
    // The row with the keyboard focus is the highlighted one, as a list tile is.
    const bool focused = option.state & QStyle::State_HasFocus;
    if (focused) {
        QColor wash = theme.focusColor();
        wash.setAlphaF(theme.brightness == Brightness::light ? 0.10f : 0.16f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(wash);
        painter->drawRoundedRect(QRectF(option.rect).adjusted(2, 1, -2, -1), 6, 6);
    }

    const QRect link = leadingRect(option, index);
    QFont linkFont = option.font;
    linkFont.setUnderline(focused);
    painter->setFont(linkFont);
    painter->setPen(focused ? (view ? CustomColors::of(view).linkColor() : theme.customColors.linkColor())
                            : option.palette.color(QPalette::Text));
    painter->drawText(link, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      index.data(_leadingRole).toString());
    painter->setFont(option.font);

    int right = option.rect.right() - kPadding;
    if (_hasChildrenRole >= 0) {
        const QRect chevron(right - kChevron, option.rect.center().y() - kChevron / 2, kChevron, kChevron);
        if (index.data(_hasChildrenRole).toBool()) {
            const bool expanded = index.data(_expandedRole).toBool();
            icon(expanded ? IconKind::chevronDown : IconKind::chevronRight,
                 option.palette.color(QPalette::Text))
                .paint(painter, chevron);
        }
        right = chevron.left() - kGap;
    }

    const int left = link.right() + kGap;
    const QRect text(left, option.rect.top() + 4, std::max(0, right - left), option.rect.height() - 8);
    const QFontMetrics metrics(option.font);
    painter->setPen(option.palette.color(QPalette::Text));
    const QString title = metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width());
    painter->drawText(QRect(text.left(), text.top(), text.width(), text.height() / 2),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    QFont small = option.font;
    small.setPointSizeF(small.pointSizeF() * 0.88);
    painter->setFont(small);
    painter->setPen(theme.secondaryTextColor());
    const QString subtitle =
        QFontMetrics(small).elidedText(index.data(_subtitleRole).toString(), Qt::ElideRight, text.width());
    painter->drawText(QRect(text.left(), text.top() + text.height() / 2, text.width(), text.height() / 2),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, subtitle);
    painter->restore();
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {200, option.fontMetrics.height() * 2 + 20};
}

}  // namespace talvora
