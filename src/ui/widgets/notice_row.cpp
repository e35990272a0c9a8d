/*
 * Fills a given bar with a stretching label and adds buttons after it; the widgets are children of
 * the bar, which deletes them.
 */
#include "ui/widgets/notice_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace talvora {

NoticeRow::NoticeRow(QWidget* bar) : _bar(bar), _row(new QHBoxLayout(bar)), _text(new QLabel(bar)) {
    _row->setContentsMargins(12, 6, 8, 6);
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    _row->addWidget(_text, 1);
}

QPushButton* NoticeRow::addButton() {
    auto* button = new QPushButton(_bar);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // In a dialog, Enter could otherwise press this button.
    button->setAutoDefault(false);
    _row->addWidget(button, 0, Qt::AlignVCenter);
    return button;
}

}  // namespace talvora
