/*
 * Decides what the keys of the result list and the response pane do, and carries out the copy that
 * both Enter and a click lead to. Actions run on the first press only, while repeats of the same
 * key are still consumed so that they go no further. The window, focus and paste-back services are
 * looked up at the moment they are needed.
 */
#include "services/desktop/hotkeys_service/hot_keys_service.h"

#include <QAbstractScrollArea>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QScrollBar>

#include "core/failure_handler.h"
#include "platform/desktop/clipboard.h"
#include "services/desktop/focus_service/key_label.h"
#include "services/desktop/hotkeys_service/hotkeys_binding.h"

namespace talvora {

HotKeysService::HotKeysService()
    : HotKeysService(std::make_shared<Clipboard>(), lookupInLocator<IWindowManager>(),
                     lookupInLocator<IFocusService>(), [] {
                         // Checked at each call, so a registry without a paste-back gives null and
                         // copies stay plain copies.
                         return locator().isRegistered<PasteBack>() ? locator().get<PasteBack>()
                                                                    : nullptr;
                     }) {}

HotKeysService::HotKeysService(std::shared_ptr<IClipboard> clipboard,
                               ServiceLookup<IWindowManager> windows,
                               ServiceLookup<IFocusService> focus, ServiceLookup<PasteBack> pasteBack)
    : _clipboard(std::move(clipboard)),
      _windows(std::move(windows)),
      _focus(std::move(focus)),
      _pasteBack(std::move(pasteBack)) {}

KeyEventResult HotKeysService::mainListHandleKey(const QKeyEvent& event, QAbstractScrollArea* list) {
    if (keyLabel(event) != "Arrow Left") return KeyEventResult::Ignored;
    if (isKeyDown(event)) {
        if (list != nullptr) {
            // No start value is set, so the scroll runs from the bar's current position. The list
            // is the parent, which ends the animation if the list is destroyed before the
            // animation deletes itself.
            auto* animation = new QPropertyAnimation(list->verticalScrollBar(), "value", list);
            animation->setDuration(300);
            animation->setEasingCurve(QEasingCurve::Linear);
            animation->setEndValue(0);
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        }
        _focus()->mainNode().requestFocus();
    }
    return KeyEventResult::Handled;
}

KeyEventResult HotKeysService::quickResponseViewHandleKey(const QKeyEvent& event,
                                                          const ResponseViewContext& context,
                                                          const ShownResponse& item) {
    const std::string label = keyLabel(event);
    if (label == getBackKey) {
        if (isKeyUp(event)) return KeyEventResult::Ignored;
        // An auto-repeated press, or an item outside a folder, skips the navigation but is still
        // handled below.
        if (isKeyDown(event) && item.hasParentId) {
            // The section is asked for before the focus moves; an empty callback is allowed, and
            // the focus request is made all the same.
            if (context.showSection) context.showSection();
            _focus()->sectionScope().requestFocus();
        }
        return KeyEventResult::Handled;
    }
    if (label == showQuickResponseKey) {
        if (isKeyDown(event)) copyAndMinimize(item.text);
        return KeyEventResult::Handled;
    }
    return KeyEventResult::Ignored;
}

bool HotKeysService::copyAndMinimize(const std::optional<std::string>& text) {
    // Absent and empty text end alike: the clipboard and the window stay untouched.
    if (!text || text->empty()) return false;
    try {
        _clipboard->setText(QString::fromStdString(*text));
    } catch (...) {
        // A failed copy still sends the window away, as a successful one does.
        reportFailure(std::current_exception());
    }
    _windows()->window().minimize();
    if (const auto paste = _pasteBack ? _pasteBack() : nullptr) paste->pasteIntoSource();
    return true;
}

// Only reports the setting: copyAndMinimize does not consult it and calls pasteIntoSource on
// whatever paste-back it finds.
bool HotKeysService::pastesAfterCopy() const {
    const auto paste = _pasteBack ? _pasteBack() : nullptr;
    return paste && paste->enabled();
}

}  // namespace talvora
