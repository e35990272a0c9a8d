#pragma once

#include <optional>
#include <string>

#include "services/desktop/focus_service/key_event_result.h"
#include "services/desktop/hotkeys_service/response_view_context.h"
#include "services/desktop/hotkeys_service/shown_response.h"

class QAbstractScrollArea;
class QKeyEvent;

namespace talvora {

// The key handlers of the search result rows and of the response pane. Views install them as
// the key handlers of their focus nodes (FocusNode::setKeyHandler) or call them from their own
// keyPressEvent/keyReleaseEvent with the same event; both key presses and releases go in.
class IHotKeysService {
public:
    virtual ~IHotKeysService() = default;

    // A result row. Arrow Left: on key-down scrolls `list` back to its top (300 ms, linear) and
    // moves the focus to the search field (mainNode); handled on key-down and key-up alike.
    // Every other key: ignored. `list` may be null.
    virtual KeyEventResult mainListHandleKey(const QKeyEvent& event, QAbstractScrollArea* list) = 0;

    // The response pane (responseViewNode). Backspace: key-up ignored; key-down handled, and for
    // an item in a folder calls context.showSection and asks for sectionScope. Enter (not the
    // keypad's): key-up handled; key-down handled, and a present, non-empty text goes to the
    // clipboard and the window is minimized. Every other key: ignored.
    virtual KeyEventResult quickResponseViewHandleKey(const QKeyEvent& event,
                                                      const ResponseViewContext& context,
                                                      const ShownResponse& item) = 0;

    // The copy that a click on a response makes: a present, non-empty text goes to the
    // clipboard and the window is minimized even if the copy failed. Returns whether it copied.
    // Pasted afterwards into the window the operator came from, when pastesAfterCopy().
    virtual bool copyAndMinimize(const std::optional<std::string>& text) = 0;
    // Whether the operator asked for copies to be pasted where they came from.
    virtual bool pastesAfterCopy() const { return false; }
};

}  // namespace talvora
