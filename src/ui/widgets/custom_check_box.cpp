#include "ui/widgets/custom_check_box.h"

namespace talvora {

CustomCheckBox::CustomCheckBox(bool value, const QString& label, std::function<void(bool)> onChanged,
                               QWidget* parent)
    : QCheckBox(label, parent), _onChanged(std::move(onChanged)) {
    setChecked(value);
    setCursor(Qt::PointingHandCursor);
}

void CustomCheckBox::nextCheckState() {
    if (_onChanged) _onChanged(!isChecked());
}

}  // namespace talvora
