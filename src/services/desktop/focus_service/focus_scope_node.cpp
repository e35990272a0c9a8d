/*
 * Feeds a history of focused widgets from the application's focusChanged signal and uses it to
 * decide where a focus request for the scope lands. A remembered widget that still qualifies wins;
 * otherwise a walk along the tab order supplies the first candidate. With no control attached,
 * nothing is recorded and nothing is found.
 */
#include "services/desktop/focus_service/focus_scope_node.h"

#include <QApplication>
#include <QWidget>

namespace talvora {

FocusScopeNode::FocusScopeNode(QObject* parent) : FocusScopeNode(KeyHandler{}, parent) {}

FocusScopeNode::FocusScopeNode(KeyHandler onKey, QObject* parent)
    : FocusNode(std::move(onKey), parent) {
    // The connection is tried only here, so a node built before the QApplication exists never
    // gathers any history.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        connect(application, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* now) { _onFocusChanged(now); });
    }
}

QList<QWidget*> FocusScopeNode::children() const {
    QList<QWidget*> found;
    QWidget* scope = control();
    if (scope == nullptr) return found;
    // The focus chain is a ring through the whole window: the walk ends on coming back to the
    // scope, and isAncestorOf drops the widgets outside it.
    for (QWidget* next = scope->nextInFocusChain(); next != nullptr && next != scope;
         next = next->nextInFocusChain()) {
        if (scope->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) &&
            next->isEnabled() && next->isVisibleTo(scope->window()) && !found.contains(next)) {
            found.push_back(next);
        }
    }
    return found;
}

QWidget* FocusScopeNode::firstChild() const {
    const auto all = children();
    return all.isEmpty() ? nullptr : all.front();
}

QWidget* FocusScopeNode::focusedChild() const {
    QWidget* scope = control();
    if (scope == nullptr) return nullptr;
    // Newest first. Disabled widgets are passed over but stay in the history, so they count again
    // once enabled.
    for (auto it = _history.crbegin(); it != _history.crend(); ++it) {
        if (*it && scope->isAncestorOf(*it) && (*it)->isEnabled()) return *it;
    }
    return nullptr;
}

void FocusScopeNode::requestFocus() {
    if (QWidget* child = focusedChild()) {
        child->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* first = firstChild()) {
        first->setFocus(Qt::OtherFocusReason);
    }
}

void FocusScopeNode::_onFocusChanged(QWidget* now) {
    QWidget* scope = control();
    _history.removeIf([](const QPointer<QWidget>& entry) { return entry.isNull(); });
    if (now == nullptr || scope == nullptr || !scope->isAncestorOf(now)) return;
    // Removing before appending keeps each widget once: with A, B stored, focusing A leaves B, A.
    _history.removeIf([now](const QPointer<QWidget>& entry) { return entry == now; });
    _history.push_back(now);
}

}  // namespace talvora
