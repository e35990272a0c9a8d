/*
 * Turns Arrow Down on the main node into a move to the tree's last focused widget, else its first
 * child, else the next control in tab order.
 */
#include "services/desktop/focus_service/focus_service.h"

#include <QKeyEvent>
#include <QWidget>

#include "services/desktop/focus_service/key_label.h"

namespace talvora {

FocusService::FocusService() {
    _mainNode.setKeyHandler([this](const QKeyEvent& event) { return _mainNodeHandleKey(event); });
}

KeyEventResult FocusService::_mainNodeHandleKey(const QKeyEvent& event) {
    if (keyLabel(event) != "Arrow Down") return KeyEventResult::Ignored;
    // The release is consumed without moving the focus, so it does not reach outer handlers.
    if (isKeyUp(event)) return KeyEventResult::Handled;
    if (QWidget* recent = _treeScope.focusedChild()) {
        recent->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* first = _treeScope.firstChild()) {
        first->setFocus(Qt::OtherFocusReason);
    } else {
        _mainNode.nextFocus();
    }
    return KeyEventResult::Handled;
}

}  // namespace talvora
