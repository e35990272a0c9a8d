#pragma once

#include <QPushButton>

namespace talvora {

// A flat button whose label is drawn in the theme's focus colour, like a link.
class TextButton : public QPushButton {
    Q_OBJECT
public:
    explicit TextButton(const QString& text = {}, QWidget* parent = nullptr);

    // Centred by default; a link that starts a row of fields aligns left with them.
    void setTextAlignment(Qt::Alignment alignment);

    // A button that opens a page is announced to screen readers as a link.
    void setLink(bool link) { _link = link; }
    bool isLink() const { return _link; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool _hovered = false;
    bool _link = false;
    Qt::Alignment _alignment = Qt::AlignCenter;
};

}  // namespace talvora
