/*
 * Ties focus nodes to widgets, so that a node can take keys before its widget does and ask about
 * or move the focus. Attaching enters the node in a table shared by all nodes and installs one
 * event filter on the application. That filter walks from the widget receiving a key up to its
 * window, looks each one up in the table and stops at the first node that handles the key.
 */
#include "services/desktop/focus_service/focus_node.h"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QWidget>

namespace talvora {
namespace {

// Holds one node for each widget: a later attach to the same widget replaces the entry.
QHash<const QWidget*, QPointer<FocusNode>>& carriers() {
    static QHash<const QWidget*, QPointer<FocusNode>> map;
    return map;
}

// Gives the nodes on the way from the focused widget to its window the key events before the
// widget gets them. Installed once, on the application.
class KeyDispatcher final : public QObject {
public:
    static void ensureInstalled() {
        static KeyDispatcher* dispatcher = nullptr;
        if (dispatcher != nullptr || QCoreApplication::instance() == nullptr) return;
        dispatcher = new KeyDispatcher(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(dispatcher);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        // Qt hands an unaccepted key event on to the parents, through this filter again; only
        // the first delivery, to the focused widget (or a window without one), counts.
        if (widget == nullptr) return false;
        QWidget* focused = QApplication::focusWidget();
        if (focused != nullptr ? widget != focused : !widget->isWindow()) return false;

        const auto& keyEvent = static_cast<const QKeyEvent&>(*event);
        for (QWidget* current = widget; current != nullptr; current = current->parentWidget()) {
            const QPointer<FocusNode> node = carriers().value(current);
            if (node && node->handleKey(keyEvent) == KeyEventResult::Handled) {
                event->accept();
                return true;
            }
            // A dialog's keys end at the dialog, though its parent widget may belong to another
            // window.
            if (current->isWindow()) break;
        }
        return false;
    }

private:
    using QObject::QObject;
};

bool takesTabFocus(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisible();
}

}  // namespace

FocusNode::FocusNode(QObject* parent) : QObject(parent) {}

FocusNode::FocusNode(KeyHandler onKey, QObject* parent) : QObject(parent), _onKey(std::move(onKey)) {}

FocusNode::~FocusNode() { detach(); }

void FocusNode::attach(QWidget* control) {
    if (_control == control) return;
    detach();
    if (control == nullptr) return;
    _control = control;
    carriers().insert(control, this);
    _destroyedConnection = connect(control, &QObject::destroyed, this, [this, control] {
        // Another node may have taken the widget over since, and its entry must stay.
        if (carriers().value(control) == this) carriers().remove(control);
    });
    KeyDispatcher::ensureInstalled();
}

void FocusNode::detach() {
    QObject::disconnect(_destroyedConnection);
    if (_control && carriers().value(_control) == this) carriers().remove(_control);
    _control = nullptr;
}

void FocusNode::setKeyHandler(KeyHandler onKey) { _onKey = std::move(onKey); }

KeyEventResult FocusNode::handleKey(const QKeyEvent& event) {
    return _onKey ? _onKey(event) : KeyEventResult::Ignored;
}

bool FocusNode::canRequestFocus() const {
    // Measured against the window, so a control in a window not shown yet can still be given the
    // focus, unless it or a parent between them is hidden.
    return _control && _control->isEnabled() && _control->isVisibleTo(_control->window());
}

void FocusNode::requestFocus() {
    if (canRequestFocus()) _control->setFocus(Qt::OtherFocusReason);
}

QWidget* FocusNode::_windowFocus() const {
    // The window's own focus widget, which it keeps while another window is active.
    return _control ? _control->window()->focusWidget() : nullptr;
}

bool FocusNode::hasFocus() const {
    QWidget* focused = _windowFocus();
    return focused != nullptr && (focused == _control || _control->isAncestorOf(focused));
}

bool FocusNode::hasPrimaryFocus() const {
    QWidget* focused = _windowFocus();
    // A proxy takes the focus in place of its control, so it counts as the control itself; a child
    // that is no proxy counts only in hasFocus().
    return focused != nullptr && (focused == _control || focused == _control->focusProxy());
}

bool FocusNode::nextFocus() {
    if (!_control) return false;
    // The chain is a ring, so coming back to the control means nothing else qualified. Its own
    // children are skipped: the focus is to leave the control.
    for (QWidget* next = _control->nextInFocusChain(); next != nullptr && next != _control;
         next = next->nextInFocusChain()) {
        if (next->window() == _control->window() && !_control->isAncestorOf(next) &&
            takesTabFocus(next)) {
            next->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

FocusNode* FocusNode::carriedBy(const QWidget* widget) { return carriers().value(widget); }

}  // namespace talvora
