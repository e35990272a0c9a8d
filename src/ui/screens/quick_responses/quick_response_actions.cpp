#include "ui/screens/quick_responses/quick_response_actions.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QUrl>

#include "core/build_settings.h"
#include "core/locator.h"
#include "services/desktop/focus_service/focus_node.h"
#include "services/desktop/focus_service/i_focus_service.h"
#include "services/desktop/hotkeys_service/i_hot_keys_service.h"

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

bool copyAndMinimize(const std::optional<std::string>& text) {
    if (locator().isRegistered<IHotKeysService>()) {
        return locator().get<IHotKeysService>()->copyAndMinimize(text);
    }
    if (!text || text->empty()) return false;
    QGuiApplication::clipboard()->setText(QString::fromStdString(*text));
    return true;
}

FocusNode* mainFocusNode() {
    if (!locator().isRegistered<IFocusService>()) return nullptr;
    return &locator().get<IFocusService>()->mainNode();
}

void requestMainFocus() {
    if (FocusNode* node = mainFocusNode()) node->requestFocus();
}

PointerFocus::PointerFocus(QAbstractItemView* view) : QObject(view), _view(view) {
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
}

bool PointerFocus::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Leave) _under = QPersistentModelIndex();
    if (event->type() != QEvent::MouseMove) return false;
    const QModelIndex index = _view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    if (index == _under) return false;
    _under = index;
    if (!index.isValid()) return false;
    _view->setFocus(Qt::MouseFocusReason);
    if (index != _view->currentIndex()) _view->setCurrentIndex(index);
    return false;
}

}  // namespace talvora
