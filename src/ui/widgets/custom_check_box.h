#pragma once

#include <QCheckBox>

#include <functional>

namespace talvora {

// A check box with a label that shows the caller's value and never changes it itself: a click
// on the box or the label asks the caller, through onChanged, to take the opposite value.
class CustomCheckBox : public QCheckBox {
    Q_OBJECT
public:
    CustomCheckBox(bool value, const QString& label, std::function<void(bool)> onChanged,
                   QWidget* parent = nullptr);

    void setValue(bool value) { setChecked(value); }
    bool value() const { return isChecked(); }

    // Exactly the box, the gap and the label: placed at the end of a row, the label ends where
    // the fields above it end.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void nextCheckState() override;

private:
    std::function<void(bool)> _onChanged;
};

}  // namespace talvora
