/*
 * Declares the key handling for result rows and the response pane on top of four collaborators
 * passed in at construction. It keeps no state between events: what a handler needs to know of the
 * list or the shown item arrives with each call.
 */
#pragma once

#include <memory>

#include "platform/desktop/i_clipboard.h"
#include "services/desktop/focus_service/i_focus_service.h"
#include "services/desktop/hotkeys_service/i_hot_keys_service.h"
#include "services/desktop/paste_back/paste_back.h"
#include "services/desktop/service_lookup.h"
#include "services/desktop/window_manager/i_window_manager.h"

namespace talvora {

class HotKeysService final : public IHotKeysService {
public:
    // The system clipboard and the registry's window manager, focus service and paste-back.
    HotKeysService();
    // Without `pasteBack` a copy is only a copy.
    HotKeysService(std::shared_ptr<IClipboard> clipboard, ServiceLookup<IWindowManager> windows,
                   ServiceLookup<IFocusService> focus, ServiceLookup<PasteBack> pasteBack = {});

    KeyEventResult mainListHandleKey(const QKeyEvent& event, QAbstractScrollArea* list) override;
    KeyEventResult quickResponseViewHandleKey(const QKeyEvent& event,
                                              const ResponseViewContext& context,
                                              const ShownResponse& item) override;
    bool copyAndMinimize(const std::optional<std::string>& text) override;
    bool pastesAfterCopy() const override;

private:
    std::shared_ptr<IClipboard> _clipboard;
    // Lookups rather than instances: the window manager and the focus service are fetched when a
    // key or a copy needs them, not when this object is built.
    ServiceLookup<IWindowManager> _windows;
    ServiceLookup<IFocusService> _focus;
    // May be empty, and may also yield null; both have to be tested before use.
    ServiceLookup<PasteBack> _pasteBack;
};

}  // namespace talvora
