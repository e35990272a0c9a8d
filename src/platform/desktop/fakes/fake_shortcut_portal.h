#pragma once

#include "platform/desktop/i_shortcut_portal.h"

namespace talvora {

// The desktop's answer and the operator's presses, when the test says so.
class FakeShortcutPortal final : public IShortcutPortal {
public:
    void bind(const Shortcut& asked, Finished finishedCall, Activated activatedCall) override {
        shortcut = asked;
        finished = std::move(finishedCall);
        activated = std::move(activatedCall);
    }
    void answer(Outcome outcome, const std::string& reason = {}) { finished(outcome, reason); }
    void press() {
        if (activated) activated();
    }

    Shortcut shortcut;
    Finished finished;
    Activated activated;
};

}  // namespace talvora
