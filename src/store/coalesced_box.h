#pragma once

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/lifetime.h"
#include "store/box/box.h"
#include "store/box_writer.h"
#include "store/write_coalescer.h"

namespace talvora {

// A box whose values are written off the loop, a burst of changes at a time: each key's latest
// value waits until a write carries it to the disk (WriteCoalescer decides when; BoxWriter does
// it). A write that fails is reported once and keeps what it carried, so the next write carries
// the whole latest content again. Integer keys only.
class CoalescedBox {
public:
    // Makes the value to write; called on the writer's thread, so it may only read what nothing
    // changes any more.
    using MakeValue = std::function<box::Value()>;
    // Where a failed write is reported for the operator (the error log).
    using FaultSink = std::function<void(const std::string& text)>;

    struct Options {
        WriteCoalescer::Timing timing{};
        FaultSink faults{};
    };

    CoalescedBox(std::unique_ptr<box::Box> box, Options options);
    // Writes what is still pending before the box is closed.
    ~CoalescedBox();
    CoalescedBox(const CoalescedBox&) = delete;
    CoalescedBox& operator=(const CoalescedBox&) = delete;

    const std::string& name() const { return _name; }

    // Completes when a write that includes this value has ended: true when it reached the disk.
    QCoro::Task<bool> put(std::uint32_t key, MakeValue value);
    // The same for a deletion, which is written without waiting for a pause.
    QCoro::Task<bool> remove(std::uint32_t key);
    // Has the box hold `value` in place of the equal one it holds under `key` (Box::keepInstead),
    // without writing; a value still waiting to be written is replaced by it instead.
    void keep(std::uint32_t key, MakeValue value);
    // Lets the writer's thread free what a change replaced, as freeing a large library holds up
    // whichever thread does it; but while kDiscardBacklog such are still waiting there (behind a
    // long write), it is freed here, so that a burst cannot pile up copies of the library.
    void discard(std::shared_ptr<const void> replaced);

    static constexpr int kDiscardBacklog = 4;
    // From this size of the box's file on, memory is handed back to the system after a write.
    static constexpr std::uint64_t kLargeBox = std::uint64_t{4} * 1024 * 1024;

private:
    using Pending = std::map<std::uint32_t, std::optional<MakeValue>>;  // nothing: delete

    QCoro::Task<bool> _write();
    QCoro::Task<void> _release(std::shared_ptr<const void> replaced);
    static void _apply(box::Box& box, const Pending& pending);
    void _reportFailure(const std::string& reason);

    std::string _name;
    FaultSink _faults;
    Pending _pending;
    bool _failing = false;
    int _discarding = 0;
    std::unique_ptr<BoxWriter> _writer;
    std::unique_ptr<WriteCoalescer> _coalescer;
    Lifetime _lifetime;  // last: ends before the members a resumed coroutine would use
};

}  // namespace talvora
