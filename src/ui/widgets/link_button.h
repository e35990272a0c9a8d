#pragma once

#include <QAbstractButton>

namespace talvora {

// A short text that acts as a link: in the text colour normally, in the theme's linkColor and
// underlined while `highlighted`. Focusable on its own; Enter or Space activates it.
class LinkButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit LinkButton(const QString& text = {}, QWidget* parent = nullptr);

    void setHighlighted(bool highlighted);
    bool highlighted() const { return _highlighted; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool _highlighted = false;
};

}  // namespace talvora
