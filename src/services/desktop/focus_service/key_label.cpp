/*
 * Translates Qt key events into the text labels and the press or release tests that the key
 * handlers compare against.
 */
#include "services/desktop/focus_service/key_label.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace talvora {

std::string keyLabel(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Return: return "Enter";
        // The keypad's Enter is a key of its own.
        case Qt::Key_Enter: return "Numpad Enter";
        case Qt::Key_Backspace: return "Backspace";
        case Qt::Key_Left: return "Arrow Left";
        case Qt::Key_Up: return "Arrow Up";
        case Qt::Key_Right: return "Arrow Right";
        case Qt::Key_Down: return "Arrow Down";
        case Qt::Key_Escape: return "Escape";
        case Qt::Key_Tab: return "Tab";
        case Qt::Key_Space: return " ";
        // Only the key code goes in, without modifiers, so Shift+A and A both give "A".
        default: return QKeySequence(event.key()).toString().toStdString();
    }
}

// A held key gives true once, for its first press, so actions guarded by this do not repeat.
bool isKeyDown(const QKeyEvent& event) {
    return event.type() == QEvent::KeyPress && !event.isAutoRepeat();
}

bool isKeyUp(const QKeyEvent& event) {
    return event.type() == QEvent::KeyRelease && !event.isAutoRepeat();
}

}  // namespace talvora
