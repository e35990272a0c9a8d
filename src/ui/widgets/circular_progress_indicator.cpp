/*
 * Draws a turning arc whose length swells and shrinks, repainted as a looping animation advances;
 * the animation runs only while the widget is shown.
 */
#include "ui/widgets/circular_progress_indicator.h"

#include <QPainter>

#include <cmath>

#include "ui/shell/app.h"
#include "ui/theme/app_theme.h"

namespace talvora {

CircularProgressIndicator::CircularProgressIndicator(int diameter, QWidget* parent)
    : QWidget(parent), _diameter(diameter) {
    setFixedSize(diameter, diameter);
    _spin.setStartValue(0.0);
    _spin.setEndValue(1.0);
    _spin.setDuration(1400);
    _spin.setLoopCount(-1);
    connect(&_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void CircularProgressIndicator::showEvent(QShowEvent*) { _spin.start(); }
void CircularProgressIndicator::hideEvent(QHideEvent*) { _spin.stop(); }

void CircularProgressIndicator::paintEvent(QPaintEvent*) {
    const double t = _spin.currentValue().toDouble();
    const double stroke = std::max(2.0, _diameter / 9.0);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const App* app = App::of(this);
    const QColor color = (app ? app->theme().theme() : lightTheme()).focusColor();
    painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
    // Inset by a full stroke, so the pen's width and round caps stay inside the widget.
    const QRectF circle = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    // The arc grows and shrinks while the whole turns.
    const double sweep = 30 + 240 * (0.5 - 0.5 * std::cos(t * 2 * M_PI));
    // The arc's middle sits at -720t degrees, two clockwise turns per loop, so the end of a loop
    // meets its beginning without a jump. drawArc takes sixteenths of a degree.
    const double start = -t * 720 - sweep / 2;
    painter.drawArc(circle, static_cast<int>(start * 16), static_cast<int>(sweep * 16));
}

}  // namespace talvora
