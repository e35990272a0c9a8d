#include "ui/widgets/accessible_controls.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>

#include "ui/widgets/link_button.h"
#include "ui/widgets/text_button.h"

namespace talvora {
namespace {

// A button drawn as a text: a link while it opens a page, a button otherwise. Asked each time,
// so a button made a link after it was first announced is not left a button.
class TextButtonAccessible final : public QAccessibleWidget {
public:
    explicit TextButtonAccessible(QAbstractButton* button) : QAccessibleWidget(button) {}

    QAccessible::Role role() const override {
        return _isLink() ? QAccessible::Link : QAccessible::Button;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return _button()->text();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = _button()->isDown();
        return state;
    }

    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
        } else if (_button()->isEnabled()) {
            _button()->click();
        }
    }

private:
    QAbstractButton* _button() const { return static_cast<QAbstractButton*>(object()); }

    bool _isLink() const {
        if (qobject_cast<const LinkButton*>(object())) return true;
        const auto* text = qobject_cast<const TextButton*>(object());
        return text && text->isLink();
    }
};

// A drop-down named by what it chooses, with the entry it shows as its value; the list that
// opens from it is its one child.
class NamedComboAccessible final : public QAccessibleWidget {
public:
    explicit NamedComboAccessible(QComboBox* combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(_combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == _combo()->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return _combo()->currentText();
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return _combo()->currentText();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = _combo()->view()->isVisible();
        state.hasPopup = true;
        return state;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction()) {
            QAccessibleWidget::doAction(action);
        } else if (_combo()->view()->isVisible()) {
            _combo()->hidePopup();
        } else {
            _combo()->showPopup();
        }
    }

private:
    QComboBox* _combo() const { return static_cast<QComboBox*>(object()); }
};

// Asked for every object, with its class and then each base class's name; null leaves the
// object to the next factory and finally to Qt's own.
QAccessibleInterface* controlsFactory(const QString&, QObject* object) {
    if (auto* combo = qobject_cast<QComboBox*>(object); combo && !combo->isEditable()) {
        return new NamedComboAccessible(combo);
    }
    if (qobject_cast<TextButton*>(object) || qobject_cast<LinkButton*>(object)) {
        return new TextButtonAccessible(static_cast<QAbstractButton*>(object));
    }
    return nullptr;
}

}  // namespace

void installAccessibleControls() { QAccessible::installFactory(controlsFactory); }

}  // namespace talvora
