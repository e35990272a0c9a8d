/*
 * Reports clicks to a callback instead of toggling, and sizes itself to end where its label ends.
 */
#include "ui/widgets/custom_check_box.h"

#include <QStyle>
#include <QStyleOptionButton>

namespace talvora {

CustomCheckBox::CustomCheckBox(bool value, const QString& label, std::function<void(bool)> onChanged,
                               QWidget* parent)
    : QCheckBox(label, parent), _onChanged(std::move(onChanged)) {
    setChecked(value);
    setCursor(Qt::PointingHandCursor);
}

QSize CustomCheckBox::sizeHint() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect label = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    const int textEnd = label.left() + fontMetrics().horizontalAdvance(text()) + 2;
    return {textEnd, QCheckBox::sizeHint().height()};
}

// QCheckBox would change its state here; this only passes on the opposite value, and the box stays
// as it is until setChecked is called.
void CustomCheckBox::nextCheckState() {
    if (_onChanged) _onChanged(!isChecked());
}

}  // namespace talvora
