/*
 * Places one child panel by hand at each resize, without a layout.
 */
#include "ui/widgets/side_panel_screen.h"

#include <QResizeEvent>

#include <cmath>

#include "ui/widgets/panel.h"

namespace talvora {

SidePanelScreen::SidePanelScreen(QWidget* parent) : QWidget(parent), _panel(new Panel(this)) {}

void SidePanelScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rounds to the nearest pixel: a width of 1001 gives 600.6, so 601.
    const int panelWidth = static_cast<int>(std::lround(width() * kWidthShare));
    _panel->setGeometry(0, 0, panelWidth, height());
}

}  // namespace talvora
