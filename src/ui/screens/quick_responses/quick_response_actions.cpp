#include "ui/screens/quick_responses/quick_response_actions.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>

#include "core/build_settings.h"
#include "services/desktop/focus_service/focus_node.h"
#include "services/desktop/focus_service/i_focus_service.h"
#include "services/desktop/hotkeys_service/i_hot_keys_service.h"
#include "ui/screens/quick_responses/row_delegate.h"

namespace talvora {

QString linkToQuckResponse(std::int64_t listId, std::optional<std::int64_t> itemId) {
    QString link = QString::fromStdString(BuildSettings::fromBuild().webCabinetUrl) +
                   "/businesses/v2/quick-response/redactor/" + QString::number(listId);
    if (itemId) link += "?noteId=" + QString::number(*itemId);
    return link;
}

void openAddress(const QString& address) {
    const QUrl url(address);
    if (!url.isValid() || url.isRelative()) return;
    QDesktopServices::openUrl(url);
}

bool DesktopServices::copyAndMinimize(const std::optional<std::string>& text) const {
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
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
    // Rows that now hold other items count as not yet pointed at.
    if (QAbstractItemModel* model = view->model()) {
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
        if (index == _under) return false;
        _under = index;
    }
    if (!index.isValid()) return false;
    _view->setFocus(Qt::MouseFocusReason);
    if (index != _view->currentIndex()) _view->setCurrentIndex(index);
    else if (_show) _show(index);
    return false;
}

LinkFocus::LinkFocus(QAbstractItemView* view, std::function<void(const QModelIndex&)> open)
    : QObject(view), _view(view), _open(std::move(open)) {
    view->installEventFilter(this);
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { _set(false); });
}

bool LinkFocus::linkFocused() const { return _view->property(kLinkFocusProperty).toBool(); }

void LinkFocus::_set(bool focused) {
    if (focused == linkFocused()) return;
    _view->setProperty(kLinkFocusProperty, focused);
    if (_view->currentIndex().isValid()) _view->viewport()->update(_view->visualRect(_view->currentIndex()));
}

bool LinkFocus::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::FocusOut) _set(false);
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QModelIndex current = _view->currentIndex();
    if (!current.isValid()) return false;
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
            if (key->modifiers() & ~Qt::KeypadModifier) return false;
            if (onLink) {
                _set(false);
                return false;  // on to the next control
            }
            _set(true);
            return true;
        case Qt::Key_Backtab:
            if (!onLink) return false;
            _set(false);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (!onLink) return false;
            if (!key->isAutoRepeat()) _open(current);
            return true;
        default:
            _set(false);
            return false;
    }
}

}  // namespace talvora
