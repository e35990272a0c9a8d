#pragma once

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace talvora {

// The one-line bars above the library (a notice and its buttons): a plain, wrapping text that
// takes the width, and flat buttons on its right.
class NoticeRow {
public:
    explicit NoticeRow(QWidget* bar);

    QLabel* text() const { return _text; }
    QPushButton* addButton();

private:
    QWidget* _bar;
    QHBoxLayout* _row;
    QLabel* _text;
};

}  // namespace talvora
