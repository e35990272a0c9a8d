#pragma once

#include <QWidget>

class QPainter;

namespace talvora {

// The panel look of every screen: a rounded area in the theme's panelColor, lifted by a soft
// shadow; in the dark theme also a thin border in the focus colour and a black shadow.
// The shadow is drawn in a ring inside the widget's own rectangle, so the contents margins of
// a Panel already keep children on the rounded area.
class Panel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShadowExtent = 8;
    static constexpr int kRadius = 12;

    explicit Panel(QWidget* parent = nullptr);

    // The panel decoration for a view: the rounded area (`body`) and its shadow around it.
    static void decoration(QPainter& painter, const QRectF& body, const QWidget* view);

    // The rounded area within this widget.
    QRect bodyRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace talvora
