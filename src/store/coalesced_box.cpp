#include "store/coalesced_box.h"

#include <QCoroFuture>
#include <mutex>
#include <utility>
#include <vector>

#include "core/async.h"
#include "core/logger.h"
#include "core/memory.h"

namespace talvora {

CoalescedBox::CoalescedBox(std::unique_ptr<box::Box> box, Options options)
    : _name(box->name()),
      _faults(std::move(options.faults)),
      _writer(std::make_unique<BoxWriter>(std::move(box))),
      _coalescer(std::make_unique<WriteCoalescer>([this] { return _write(); }, options.timing)) {}

CoalescedBox::~CoalescedBox() {
    _coalescer.reset();
    if (!_pending.empty()) {
        // Nobody waits any more; the writer runs it before it closes the box.
        _writer->post([pending = std::move(_pending)](box::Box& box) { _apply(box, pending); });
    }
    _writer.reset();
}

void CoalescedBox::discard(std::shared_ptr<const void> replaced) {
    if (!replaced || _discarding >= kDiscardBacklog) return;
    ++_discarding;
    detach(_release(std::move(replaced)));
}

QCoro::Task<void> CoalescedBox::_release(std::shared_ptr<const void> replaced) {
    const auto alive = _lifetime.watch();
    // The job holds the last reference here and goes on the writer's thread once it has run.
    BoxWriter::Job job = [replaced = std::move(replaced)](box::Box&) {};
    co_await _writer->run(std::move(job));
    if (!alive.ended()) --_discarding;
}

void CoalescedBox::keep(std::uint32_t key, MakeValue value) {
    if (auto found = _pending.find(key); found != _pending.end()) {
        if (found->second)
            discard(
                std::make_shared<const MakeValue>(std::exchange(*found->second, std::move(value))));
        return;
    }
    // After any write under way, which may still carry the value replaced.
    _writer->post(
        [key, value = std::move(value)](box::Box& box) { box.keepInstead(key, value()); });
}

QCoro::Task<bool> CoalescedBox::put(std::uint32_t key, MakeValue value) {
    if (auto found = _pending.find(key); found != _pending.end() && found->second) {
        // The value it replaces was never written; it may hold the last reference to a library.
        discard(std::make_shared<const MakeValue>(std::move(*found->second)));
    }
    _pending.insert_or_assign(key, std::move(value));
    const QFuture<bool> written = _coalescer->changed();
    const bool done = co_await written;
    co_return done;
}

QCoro::Task<bool> CoalescedBox::remove(std::uint32_t key) {
    _pending.insert_or_assign(key, std::nullopt);
    const QFuture<bool> written = _coalescer->writeNow();
    const bool done = co_await written;
    co_return done;
}

namespace {

// The library's two boxes are written together after a download; encoded at the same time, the
// two encodings of a large library would add up in the peak memory.
std::mutex& oneBoxAtATime() {
    static std::mutex written;
    return written;
}

}  // namespace

void CoalescedBox::_apply(box::Box& box, const Pending& pending) {
    const std::lock_guard oneAtATime(oneBoxAtATime());
    std::vector<std::pair<box::BoxKey, box::Value>> puts;
    std::vector<box::BoxKey> removals;
    for (const auto& [key, value] : pending) {
        if (value) {
            puts.emplace_back(key, (*value)());
        } else {
            removals.emplace_back(key);
        }
    }
    if (!puts.empty()) box.putAll(std::move(puts));
    if (!removals.empty()) box.deleteAll(removals);
}

QCoro::Task<bool> CoalescedBox::_write() {
    const auto alive = _lifetime.watch();
    auto carried = std::make_shared<const Pending>(std::exchange(_pending, {}));
    std::string failure;
    // Named, not a temporary of the co_await: GCC 12 destroys such temporaries twice.
    BoxWriter::Job job = [carried](box::Box& box) {
        _apply(box, *carried);
        // Encoding a large box leaves its buffers' pages in this thread's heap otherwise.
        if (box.fileBytes() >= kLargeBox) releaseFreedMemory();
    };
    try {
        co_await _writer->run(std::move(job));
    } catch (const std::exception& raised) {
        failure = raised.what();
    }
    if (alive.ended()) co_return failure.empty();
    if (!failure.empty()) {
        // Values changed since keep their newer state; the rest waits for the next write.
        for (const auto& [key, value] : *carried) _pending.try_emplace(key, value);
        _reportFailure(failure);
        co_return false;
    }
    if (_failing) {
        _failing = false;
        printToLog("Box " + _name + " is written again");
    }
    co_return true;
}

void CoalescedBox::_reportFailure(const std::string& reason) {
    // Once until a write succeeds again: a disk that stays full must not flood the error log.
    if (_failing) return;
    _failing = true;
    std::string why = reason;
    while (!why.empty() && why.back() == '.') why.pop_back();
    const std::string text = "Could not save " + _name + ": " + why +
                             ". The data stays in memory and is saved again with the next change.";
    printToLog(text);
    if (_faults) _faults(text);
}

}  // namespace talvora
