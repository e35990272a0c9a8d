#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/i_paste_keys.h"

namespace talvora {

// Pastes a copied response into the window the operator came from, when the operator asked for
// it: the window active before the assistant came up gets the focus back and, once it really
// has it, the paste keys. Anything else (the window gone, the focus elsewhere when the wait
// ends, no way to send keys) sends nothing: the response stays on the clipboard.
class PasteBack final : public QObject {
    Q_OBJECT
public:
    struct Timing {
        std::chrono::milliseconds poll{10};
        std::chrono::milliseconds limit{500};
    };

    explicit PasteBack(std::shared_ptr<IPasteKeys> keys);
    PasteBack(std::shared_ptr<IPasteKeys> keys, Timing timing);

    void setEnabled(bool on) { _enabled = on; }
    bool enabled() const { return _enabled; }

    // Before the window comes up: the window that has the focus then is the one to paste into.
    void rememberSource();
    // After a copy that sent the window away.
    void pasteIntoSource();

signals:
    // Once per paste asked for: whether the keys were sent.
    void finished(bool pasted);

private:
    void _poll();
    void _end(bool pasted, const std::string& why);

    std::shared_ptr<IPasteKeys> _keys;
    Timing _timing;
    bool _enabled = false;
    std::optional<ForeignWindow> _source;
    std::optional<ForeignWindow> _waitingFor;
    std::chrono::steady_clock::time_point _deadline;
    QTimer _timer;
};

}  // namespace talvora
