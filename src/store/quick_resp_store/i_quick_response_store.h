#pragma once

#include <QCoroTask>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "domain/quick_responses/quick_response_detailed_data.h"

namespace talvora {

// The quick responses of each operator's library (with their paths), in
// "assistant_quick_response_box", under the operator's cabinetUserId (0 when signed out).
class IQuickResponseStore {
public:
    using Items = std::vector<QuickResponseDetailedData>;

    virtual ~IQuickResponseStore() = default;

    // Opens the box; failures pass on.
    virtual QCoro::Task<void> init() = 0;

    // Replaces what the key holds; a read sees it at once. Completes once it is on the disk (the
    // writes of a burst go to the disk together). A write the disk refuses is reported to the
    // error log and kept for the next write; it does not raise. Before init it raises.
    // The items are shared, not copied: a write never changes them.
    virtual QCoro::Task<void> write(std::int64_t key, std::shared_ptr<const Items> items) = 0;
    QCoro::Task<void> write(std::int64_t key, Items items) {
        // Handed over as a named value: GCC 12 destroys a temporary given to a coroutine twice.
        const auto shared = std::make_shared<const Items>(std::move(items));
        return write(key, shared);
    }

    // What the key holds; nothing when it holds nothing.
    virtual QCoro::Task<std::optional<Items>> read(std::int64_t key) = 0;

    // Takes `items`, equal to what the key holds, in place of its own copy, so that one copy
    // serves the caller and the store; nothing is written. Items that differ are not taken.
    virtual void shareEqual(std::int64_t /*key*/, std::shared_ptr<const Items> /*items*/) {}

    // Deletes the key; a failure is logged, not raised.
    virtual QCoro::Task<void> clear(std::int64_t key) = 0;
    // Writes what is pending and closes the box, so a stopping process leaves no lock behind.
    virtual void close() {}
};

}  // namespace talvora
