/*
 * Paints the rows of the lists: identifier, title on up to two lines, smaller second line and an
 * optional chevron. The geometry is a chain: leadingRect places the identifier, _textRect starts
 * after it, and _titleLines breaks the title to that width. paint, titleLines and hit tests on the
 * identifier go through the same functions, so what is measured matches what is drawn. Search
 * matches are found in the whole title and then mapped onto its lines, which is why each line
 * remembers where it starts.
 */
#include "ui/screens/quick_responses/row_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QTextLayout>

#include "ui/shell/app.h"
#include "ui/theme/app_theme.h"
#include "ui/theme/contrast.h"
#include "ui/theme/custom_colors.h"
#include "ui/theme/icons.h"
#include "ui/widgets/match_spans.h"

namespace talvora {
namespace {

// From left to right a row is padding, identifier, gap, texts, then for trees gap and chevron, and
// padding again.
constexpr int kPadding = 12;
constexpr int kGap = 12;
constexpr int kChevron = 16;
constexpr int kVerticalPadding = 6;

// Used by both paint and sizeHint, so the height reserved fits the line drawn; a 10 point font
// gives 8.8.
QFont subtitleFont(const QFont& font) {
    QFont small = font;
    small.setPointSizeF(small.pointSizeF() * 0.88);
    return small;
}

}  // namespace

QColor focusWash(const AppTheme& theme) {
    QColor wash = theme.focusColor();
    // Replaces whatever alpha the theme's colour has: 10% on a light theme, 16% otherwise.
    wash.setAlphaF(theme.brightness == Brightness::light ? 0.10f : 0.16f);
    return wash;
}

// The wash is translucent, so contrast can't be judged against it alone; paint picks the link
// colour against this blend.
QColor focusedRowColor(const AppTheme& theme, const QColor& panel) { return blend(focusWash(theme), panel); }

// The property is set on the whole view, so the comparison with the current index narrows it to
// one row. A null view, or one that isn't an item view, gives false.
bool linkHasFocus(const QWidget* view, const QModelIndex& index) {
    const auto* items = qobject_cast<const QAbstractItemView*>(view);
    return items && items->hasFocus() && items->property(kLinkFocusProperty).toBool() &&
           index == items->currentIndex();
}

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

// Measured in the option's font without the underline, and as tall as the row, so a click above or
// below the identifier's letters counts too. Only the option's rectangle and font metrics are
// read, which lets callers build an option of their own.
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
        painter->setPen(Qt::NoPen);
        painter->setBrush(focusWash(theme));
        painter->drawRoundedRect(QRectF(option.rect).adjusted(2, 1, -2, -1), 6, 6);
    }

    const QRect link = leadingRect(option, index);
    QFont linkFont = option.font;
    linkFont.setUnderline(focused);
    painter->setFont(linkFont);
    const CustomColors& colors = view ? CustomColors::of(view) : theme.customColors;
    // The theme's link colour, as far from the row's colour as reading it needs.
    const QColor linkColor = readableOn(colors.linkColor(), focusedRowColor(theme, colors.panelColor()));
    painter->setPen(focused ? linkColor : option.palette.color(QPalette::Text));
    painter->drawText(link, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                      index.data(_leadingRole).toString());
    if (linkHasFocus(view, index)) {
        // The link is the focused control: a ring around it, as around any focused button.
        painter->setPen(QPen(linkColor, 1.5));
        // The wash may have left its brush set, which would fill the ring and cover the
        // identifier.
        painter->setBrush(Qt::NoBrush);
        const QFontMetrics metrics(linkFont);
        // The link's rectangle is as tall as the row, so the ring takes its height from the font:
        // with a height of 16 and the centre at y 30 it starts at 20 and is 20 tall.
        const QRect ring(link.left() - 4, link.center().y() - metrics.height() / 2 - 2, link.width() + 8,
                         metrics.height() + 4);
        painter->drawRoundedRect(QRectF(ring), 4, 4);
    }
    // Drops the underline before the title is drawn.
    painter->setFont(option.font);

    // The sign is tested first, so a delegate without a chevron never asks the model for a
    // negative role.
    if (_hasChildrenRole >= 0 && index.data(_hasChildrenRole).toBool()) {
        const int right = option.rect.right() - kPadding;
        const QRect chevron(right - kChevron, option.rect.center().y() - kChevron / 2, kChevron, kChevron);
        const bool expanded = index.data(_expandedRole).toBool();
        icon(expanded ? IconKind::chevronDown : IconKind::chevronRight, option.palette.color(QPalette::Text))
            .paint(painter, chevron);
    }

    // The title's one or two lines and the second line, as one block centred in the row.
    const QRect text = _textRect(option, index);
    const QString whole = _title(index);
    const std::vector<TitleLine> title = _titleLines(whole, option, index);
    const QFontMetrics metrics(option.font);
    const QFont small = subtitleFont(option.font);
    const QFontMetrics smallMetrics(small);
    // With title lines of 16 and a second line of 14 in a row of 62, a two-line title makes a
    // block of 46 starting 8 below the top; a one-line title makes 30 and starts at 16.
    const int block = int(title.size()) * metrics.height() + smallMetrics.height();
    int y = option.rect.top() + (option.rect.height() - block) / 2;
    // Searched in the whole title, not line by line, so a match that runs over the line break is
    // marked on both lines.
    const std::vector<Span> matches = matchSpans(whole, _highlight);
    painter->setPen(option.palette.color(QPalette::Text));
    for (const TitleLine& line : title) {
        const QRect lineRect(text.left(), y, text.width(), metrics.height());
        // The marks go first, so the text is drawn over them.
        if (!matches.empty()) _paintMatches(painter, line, matches, lineRect, option.font, theme);
        painter->drawText(lineRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line.text);
        y += metrics.height();
    }
    painter->setFont(small);
    painter->setPen(theme.secondaryTextColor());
    const QString subtitle = smallMetrics.elidedText(index.data(_subtitleRole).toString(), Qt::ElideRight, text.width());
    painter->drawText(QRect(text.left(), y, text.width(), smallMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, subtitle);
    painter->restore();
}

void RowDelegate::_paintMatches(QPainter* painter, const TitleLine& line,
                                const std::vector<Span>& matches, const QRect& lineRect,
                                const QFont& font, const AppTheme& theme) {
    // Positions through the line's own layout, so that shaping and direction are as painted.
    QTextLayout layout(line.text, font);
    layout.beginLayout();
    QTextLine laid = layout.createLine();
    // Wide enough that the line, already broken to fit, isn't wrapped a second time.
    laid.setLineWidth(1e6);
    layout.endLayout();
    const int end = line.start + line.shown;
    for (const Span& match : matches) {
        // Clips the match to the part of the title this line shows, then makes it relative to the
        // line. For a line starting at 20 with 10 characters shown, a match at 18 of length 5
        // becomes 20 to 23, marked from cursor 0 to 3.
        const int from = std::max(match.start, line.start);
        const int to = std::min(match.start + match.length, end);
        if (from >= to) continue;
        const qreal left = laid.cursorToX(from - line.start);
        const qreal right = laid.cursorToX(to - line.start);
        // In right-to-left text the end of a match lies left of its start, hence the minimum and
        // the absolute width.
        const QRectF mark(lineRect.left() + std::min(left, right), lineRect.top(),
                          std::abs(right - left), lineRect.height());
        painter->fillRect(mark.intersected(QRectF(lineRect)), theme.matchColor());
    }
}

// For a row 400 wide starting at 0 and an identifier 30 wide, the texts start at 41 + 12 = 53. The
// right bound is 399 - 12 = 387, less 28 for a chevron is 359, so the width is 306, or 334 without
// one. A long identifier in a narrow row gives 0, not a negative width.
QRect RowDelegate::_textRect(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    int right = option.rect.right() - kPadding;
    if (_hasChildrenRole >= 0) right -= kChevron + kGap;
    const int left = leadingRect(option, index).right() + kGap;
    return {left, option.rect.top(), std::max(0, right - left), option.rect.height()};
}

QString RowDelegate::_title(const QModelIndex& index) {
    QString title = index.data(Qt::DisplayRole).toString();
    // One character for one, so positions in the title stay the same.
    title.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return title;
}

std::vector<RowDelegate::TitleLine> RowDelegate::_titleLines(const QString& title,
                                                             const QStyleOptionViewItem& option,
                                                             const QModelIndex& index) const {
    const int width = _textRect(option, index).width();
    const QFontMetrics metrics(option.font);
    // A title that fits needs no layout and is returned untrimmed.
    if (metrics.horizontalAdvance(title) <= width) return {{title, 0, int(title.size())}};
    QTextLayout layout(title, option.font);
    QTextOption wrap;
    // A single word wider than the row is broken inside rather than running out of it.
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    // Only the first line comes from the layout; everything from here on becomes the second line
    // and is elided, so there is never a third.
    const int rest = first.textStart() + first.textLength();
    layout.endLayout();
    // Trimmed as painted, keeping where each line starts in the title.
    const auto trimmedLine = [&title](int from, int to) {
        while (from < to && title[from].isSpace()) ++from;
        while (to > from && title[to - 1].isSpace()) --to;
        return TitleLine{title.mid(from, to - from), from, to - from};
    };
    std::vector<TitleLine> lines{trimmedLine(0, rest)};
    TitleLine second = trimmedLine(rest, int(title.size()));
    // Only spaces were left over, so the title counts as one line.
    if (second.text.isEmpty()) return lines;
    const QString elided = metrics.elidedText(second.text, Qt::ElideRight, width);
    if (elided != second.text) {
        // Match marks end at `shown`, so the ellipsis is never marked. In a very narrow row the
        // elided text can be empty, and the maximum keeps the count from becoming -1.
        second.shown = std::max(0, int(elided.size()) - 1);  // all but the ellipsis
        second.text = elided;
    }
    lines.push_back(second);
    return lines;
}

QStringList RowDelegate::titleLines(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStringList lines;
    for (const TitleLine& line : _titleLines(_title(index), option, index)) lines << line.text;
    return lines;
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Every row has room for a two-line title: the rows keep one height, so the views can place
    // any number of them without measuring each.
    const QFontMetrics metrics(option.font);
    const QFontMetrics small(subtitleFont(option.font));
    // Fonts 16 and 14 tall give 32 + 14 + 12 + 4 = 62.
    return {200, metrics.height() * 2 + small.height() + 2 * kVerticalPadding + 4};
}

}  // namespace talvora
