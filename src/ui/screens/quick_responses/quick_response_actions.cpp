#include "ui/screens/quick_responses/quick_response_actions.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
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

}  // namespace talvora
