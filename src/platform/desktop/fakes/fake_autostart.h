#pragma once

#include "core/failure.h"
#include "platform/desktop/i_autostart.h"

namespace talvora {

// Keeps the entry in memory; refuses writes when told to.
class FakeAutostart final : public IAutostart {
public:
    bool isEnabled() const override { return enabled; }
    void setEnabled(bool value) override {
        ++writes;
        if (refuse) throw PlainFailure("the autostart folder is read-only");
        enabled = value;
    }

    bool enabled = false;
    bool refuse = false;
    int writes = 0;
};

}  // namespace talvora
