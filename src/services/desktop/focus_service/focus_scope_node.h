#pragma once

#include <QList>
#include <QPointer>

#include "services/desktop/focus_service/focus_node.h"

namespace talvora {

// A node around a group of controls (a list, the tree). Its children are the focusable widgets
// inside its control, in tab order; it remembers which of them had the focus, most recent last.
// A row drawn by an item view (not a widget of its own) is not a child: the view is.
class FocusScopeNode : public FocusNode {
    Q_OBJECT
public:
    explicit FocusScopeNode(QObject* parent = nullptr);
    explicit FocusScopeNode(KeyHandler onKey, QObject* parent = nullptr);

    QList<QWidget*> children() const;
    QWidget* firstChild() const;
    // The most recently focused child that still exists inside the scope; null without history.
    QWidget* focusedChild() const;
    bool hasFocusHistory() const { return focusedChild() != nullptr; }

    // The most recently focused child, else the first child; nothing when there is neither.
    void requestFocus() override;

private:
    void _onFocusChanged(QWidget* now);

    QList<QPointer<QWidget>> _history;
};

}  // namespace talvora
