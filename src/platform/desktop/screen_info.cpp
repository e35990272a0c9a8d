/*
 * Reports the size of Qt's primary screen, or an empty QSize without one.
 */
#include "platform/desktop/screen_info.h"

#include <QGuiApplication>
#include <QScreen>

namespace talvora {

QSize ScreenInfo::primaryDisplaySize() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize();
}

}  // namespace talvora
