/*
 * Builds and opens web addresses, copies texts through the desktop services, and moves the focus
 * in the library views by pointer and by keyboard. PointerFocus watches a view's viewport and
 * makes the row a moving pointer enters the current one. LinkFocus watches the view's keys and
 * keeps its on/off state in a dynamic property of the view, which IdentifierLinkAccessible reads
 * too; a change of the current row switches it off. While it is on and a name callback was given,
 * a registered accessible object stands for the link.
 */
#include "ui/screens/quick_responses/quick_response_actions.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>

#include "core/build_settings.h"
#include "services/desktop/focus_service/focus_node.h"
#include "services/desktop/focus_service/i_focus_service.h"
#include "services/desktop/hotkeys_service/i_hot_keys_service.h"
#include "ui/screens/quick_responses/row_delegate.h"

namespace talvora {
namespace {

// The row as screen readers know it: the cell the view's own interface has at its place.
QAccessibleInterface* rowAccessible(QAbstractItemView* view, const QModelIndex& row) {
    // The cell is looked up by its position on the screen, so callers must expect null.
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(view);
    const QPoint centre = view->viewport()->mapToGlobal(view->visualRect(row).center());
    return rows ? rows->childAt(centre.x(), centre.y()) : nullptr;
}

// The identifier link of one row as screen readers see it while it has the keyboard focus. It
// is painted inside the row, so it has no widget of its own: the row is its parent.
class IdentifierLinkAccessible final : public QAccessibleInterface,
                                       public QAccessibleActionInterface {
public:
    IdentifierLinkAccessible(QAbstractItemView* view, const QModelIndex& row, QString name,
                             std::function<void()> open)
        : _view(view), _row(row), _name(std::move(name)), _open(std::move(open)) {}

    // The view may be deleted or the row removed while a screen reader still holds this object.
    // The guarded pointer and the persistent index then make it invalid, and it gives empty
    // answers.
    bool isValid() const override { return _view && _row.isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return _view ? _view->window()->windowHandle() : nullptr; }

    QAccessibleInterface* parent() const override {
        return isValid() ? rowAccessible(_view, _row) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? _name : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::Link; }

    QAccessible::State state() const override {
        QAccessible::State state;
        state.focusable = true;
        state.linked = true;
        // The property alone is not enough: it does not tell whether the view has the keyboard or
        // whether this is still the current row.
        state.focused = isValid() && _view->hasFocus() &&
                        _view->property(kLinkFocusProperty).toBool() &&
                        _view->currentIndex() == _row;
        return state;
    }

    QRect rect() const override {
        if (!isValid()) return {};
        const auto* rows = qobject_cast<const RowDelegate*>(_view->itemDelegate());
        QStyleOptionViewItem option;
        option.initFrom(_view);
        option.rect = _view->visualRect(_row);
        // With another delegate the whole row stands in for the link. The rectangle is in viewport
        // coordinates until the last line maps it to the screen.
        const QRect link = rows ? rows->leadingRect(option, _row) : option.rect;
        return {_view->viewport()->mapToGlobal(link.topLeft()), link.size()};
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The accessibility layer finds the press action through this cast; without it the link
        // could be read out but not activated.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction() && isValid()) _open();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QAbstractItemView> _view;
    QPersistentModelIndex _row;
    QString _name;
    std::function<void()> _open;
};

}  // namespace

QString linkToQuckResponse(std::int64_t listId, std::optional<std::int64_t> itemId) {
    QString link = QString::fromStdString(BuildSettings::fromBuild().webCabinetUrl) +
                   "/businesses/v2/quick-response/redactor/" + QString::number(listId);
    // List 12 with item 34 ends in "redactor/12?noteId=34"; without an item it ends after the 12.
    if (itemId) link += "?noteId=" + QString::number(*itemId);
    return link;
}

void openAddress(const QString& address) {
    const QUrl url(address);
    // A text without a scheme can parse as a valid but relative URL, so both tests are needed.
    if (!url.isValid() || url.isRelative()) return;
    QDesktopServices::openUrl(url);
}

bool DesktopServices::copyAndMinimize(const std::optional<std::string>& text) const {
    // The key handlers get the text as it is, missing or empty included, and their result is
    // returned. The test below is for the plain copy.
    if (hotKeys) return hotKeys->copyAndMinimize(text);
    if (!text || text->empty()) return false;
    QGuiApplication::clipboard()->setText(QString::fromStdString(*text));
    return true;
}

void DesktopServices::copyAnswer(const std::string& text) const {
    if (hotKeys && hotKeys->pastesAfterCopy()) {
        hotKeys->copyAndMinimize(text);
        return;
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

FocusNode* DesktopServices::mainFocusNode() const { return focus ? &focus->mainNode() : nullptr; }

void DesktopServices::requestMainFocus() const {
    if (FocusNode* node = mainFocusNode()) node->requestFocus();
}

PointerFocus::PointerFocus(QAbstractItemView* view, std::function<void(const QModelIndex&)> show)
    : QObject(view), _view(view), _show(std::move(show)) {
    // Without tracking, moves would arrive only while a button is held, and hovering would not
    // select a row.
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
    // Rows that now hold other items count as not yet pointed at.
    if (QAbstractItemModel* model = view->model()) {
        // An invalid _under matches no row, so the next move counts as an arrival even if the
        // pointer is still at the same place. The view must have its model before this object is
        // made: one set later is not watched.
        const auto forget = [this] { _under = QPersistentModelIndex(); };
        connect(model, &QAbstractItemModel::dataChanged, this, forget);
        connect(model, &QAbstractItemModel::modelReset, this, forget);
        connect(model, &QAbstractItemModel::layoutChanged, this, forget);
    }
}

bool PointerFocus::eventFilter(QObject*, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::Leave || type == QEvent::Hide) _under = QPersistentModelIndex();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress) return false;
    const QModelIndex index = _view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (type == QEvent::MouseMove) {
        // Moves within one row stop here, so a small movement does not undo the keyboard. With the
        // pointer on row 3 and Arrow Down having made row 4 current, moving inside row 3 changes
        // nothing, while entering row 5 selects it. A press skips this test.
        if (index == _under) return false;
        _under = index;
    }
    // Empty space is already stored in _under here, so going back from it to the same row counts
    // as moving onto it again.
    if (!index.isValid()) return false;
    _view->setFocus(Qt::MouseFocusReason);
    // A new current row is signalled by the selection model. For the row that is already current
    // there is no such signal, hence the direct call.
    if (index != _view->currentIndex()) _view->setCurrentIndex(index);
    else if (_show) _show(index);
    // Not consumed, so the view still handles the move or press itself.
    return false;
}

LinkFocus::LinkFocus(QAbstractItemView* view, std::function<void(const QModelIndex&)> open,
                     std::function<QString(const QModelIndex&)> name)
    : QObject(view), _view(view), _open(std::move(open)), _name(std::move(name)) {
    // Keys and focus changes reach the view itself, not its viewport. The view must already have
    // its model, because setting another replaces the selection model connected below.
    view->installEventFilter(this);
    // The view announces the new row itself.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { _set(false); });
}

// The accessible object holds a callback into this one, so it must not outlive it.
LinkFocus::~LinkFocus() { _forgetLink(); }

bool LinkFocus::linkFocused() const { return _view->property(kLinkFocusProperty).toBool(); }

QAccessibleInterface* LinkFocus::link() const {
    // Looked up by id, so an interface the accessibility layer has already dropped gives null
    // instead of a dangling pointer.
    return _linkId != 0 ? QAccessible::accessibleInterface(_linkId) : nullptr;
}

void LinkFocus::_set(bool focused, bool announceRow) {
    // Calls that change nothing end here, so eventFilter can call this for ordinary keys without a
    // repaint or an announcement.
    if (focused == linkFocused()) return;
    _view->setProperty(kLinkFocusProperty, focused);
    const QModelIndex current = _view->currentIndex();
    if (current.isValid()) _view->viewport()->update(_view->visualRect(current));
    if (focused) {
        _announceLink();
        return;
    }
    _forgetLink();
    // Announced when a key brings the focus back from the link to the row. On FocusOut, Tab and a
    // change of row announceRow stays false, as the focus goes elsewhere or the view speaks for
    // itself.
    if (!announceRow || !current.isValid() || !_view->hasFocus()) return;
    if (QAccessibleInterface* row = rowAccessible(_view, current)) {
        QAccessibleEvent event(row, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void LinkFocus::_announceLink() {
    _forgetLink();
    // Without a name callback the link still takes the focus, but screen readers are not told.
    if (!_name) return;
    const QModelIndex current = _view->currentIndex();
    const QPersistentModelIndex row(current);
    // The persistent index follows the row when others are inserted or removed, and turns invalid
    // when the row itself goes; opening then does nothing.
    auto* link = new IdentifierLinkAccessible(_view, current, _name(current), [this, row] {
        if (row.isValid()) _open(row);
    });
    // Registering hands the object over to the accessibility layer, so just its id is kept and
    // _forgetLink deletes it through that id.
    _linkId = QAccessible::registerAccessibleInterface(link);
    QAccessibleEvent event(link, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void LinkFocus::_forgetLink() {
    if (_linkId == 0) return;
    if (QAccessible::accessibleInterface(_linkId)) QAccessible::deleteAccessibleInterface(_linkId);
    _linkId = 0;
}

bool LinkFocus::eventFilter(QObject*, QEvent* event) {
    // Comes before the test for a current row, so the link state ends even when no row is left.
    if (event->type() == QEvent::FocusOut) _set(false);
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndex current = _view->currentIndex();
    if (!current.isValid()) return false;
    // A modifier pressed by itself must not count as another key: in Shift+Tab the Shift arrives
    // first and would drop the link before Backtab is seen.
    switch (key->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
            return false;
        default:
            break;
    }
    const bool onLink = linkFocused();
    switch (key->key()) {
        case Qt::Key_Tab:
            // Tab with a modifier, such as Ctrl+Tab, is left to the view and does not change the
            // link state.
            if (key->modifiers() & ~Qt::KeypadModifier) return false;
            if (onLink) {
                _set(false);
                return false;  // on to the next control
            }
            _set(true);
            // Consumed, or the view would pass the focus on to the next control at once.
            return true;
        case Qt::Key_Backtab:
            if (!onLink) return false;
            _set(false, true);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (!onLink) return false;
            // Holding the key opens the link once. The repeats are still consumed, so they do not
            // reach the view as keys for the row.
            if (!key->isAutoRepeat()) _open(current);
            return true;
        default:
            // Arrows, letters and the like give the focus back to the row first and then do their
            // usual work in the view.
            _set(false, true);
            return false;
    }
}

}  // namespace talvora
