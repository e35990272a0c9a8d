#pragma once

#include <QCoroTask>

#include <string>

#include "domain/settings/settings.h"

namespace talvora {

namespace box {
class BoxStore;
}

// The operator's settings, one map under the key "assistant_settings" of the box of the same
// name. Reaches the opened box by its name. Operations are virtual so that state holders can be
// tested against a stand-in.
class SettingsStorage {
public:
    static constexpr const char* kBoxName = "assistant_settings";

    // Uses the process-wide box store unless another is given (tests).
    SettingsStorage();
    explicit SettingsStorage(box::BoxStore& boxes);
    virtual ~SettingsStorage() = default;

    // Opens the box; failures pass on.
    virtual QCoro::Task<void> init();

    // The stored record, or the default one when nothing is stored. A stored record that cannot
    // be read raises.
    virtual QCoro::Task<Settings> get();

    // Replaces the stored record.
    virtual QCoro::Task<void> update(Settings settings);

private:
    box::BoxStore& _boxes;
};

}  // namespace talvora
