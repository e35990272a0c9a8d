#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "services/desktop/focus_service/key_event_result.h"

class QKeyEvent;

namespace talvora {

// A place in the keyboard focus that views share, carried by one control (a widget).
//
// - attach(control): the control carries the node from now on. A node without a control is
//   valid: asking it for the focus changes nothing. The node forgets a control that is destroyed.
// - Key handler: while the keyboard focus is on the control or on any widget inside it, every
//   key press and release goes first to the handler of the innermost node on the way from the
//   focused widget up to its window, then outwards; Handled stops the event there, Ignored
//   passes it on, and in the end to the focused widget itself.
class FocusNode : public QObject {
    Q_OBJECT
public:
    using KeyHandler = std::function<KeyEventResult(const QKeyEvent& event)>;

    explicit FocusNode(QObject* parent = nullptr);
    explicit FocusNode(KeyHandler onKey, QObject* parent = nullptr);
    ~FocusNode() override;

    void attach(QWidget* control);
    void detach();
    QWidget* control() const { return _control; }

    void setKeyHandler(KeyHandler onKey);
    // Runs the key handler; Ignored without one.
    KeyEventResult handleKey(const QKeyEvent& event);

    // Attached to an enabled control that is shown (or will be when its window is).
    bool canRequestFocus() const;
    // Moves the keyboard focus to the control; nothing when the node cannot take it.
    virtual void requestFocus();
    // The focus of the control's window is on the control or inside it.
    bool hasFocus() const;
    // The focus of the control's window is on the control itself.
    bool hasPrimaryFocus() const;
    // Moves the focus to the next control in tab order after this node's control.
    bool nextFocus();

    // The node that the widget carries, if any.
    static FocusNode* carriedBy(const QWidget* widget);

protected:
    // The window's focus widget (even while the window is inactive).
    QWidget* _windowFocus() const;

private:
    QPointer<QWidget> _control;
    KeyHandler _onKey;
    QMetaObject::Connection _destroyedConnection;
};

}  // namespace talvora
