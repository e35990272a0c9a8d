/*
 * Calls the desktop dark when its window colour is under half lightness (128 of 255), deciding
 * once per process.
 */
#include "ui/theme/system_brightness.h"

#include <QGuiApplication>
#include <QPalette>

namespace talvora {

Brightness systemBrightness() {
    static const Brightness brightness = [] {
        const QColor window = QGuiApplication::palette().color(QPalette::Window);
        return window.lightness() < 128 ? Brightness::dark : Brightness::light;
    }();
    return brightness;
}

}  // namespace talvora
