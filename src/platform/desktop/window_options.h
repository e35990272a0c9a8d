#pragma once

#include <QColor>

namespace talvora {

// How the assistant's window looks once it is ready to be shown.
struct WindowOptions {
    bool alwaysOnTop = true;
    QColor backgroundColor = QColor(0, 0, 0, 0);
    bool skipTaskbar = true;
    bool titleBarHidden = true;
};

}  // namespace talvora
