#pragma once

#include <QCoroTask>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "core/logger.h"
#include "core/off_loop.h"
#include "store/box/i_type_adapter.h"
#include "store/box_opening.h"
#include "store/coalesced_box.h"
#include "store/record_list_box.h"

namespace talvora {

// The shape both library stores share: one box of record lists keyed by the operator's id.
// `Interface` names the store's operations; `Record` is the element of its lists.
// The lists live in memory, where a read finds what was last written at once; the box follows
// off the loop, the writes of a burst coalesced into one (CoalescedBox). A write completes when
// a write to the disk that includes it has ended; a failed one is reported to the error log and
// written again with the next change, and does not raise.
template <typename Interface, typename Record>
class RecordListStore : public Interface {
public:
    using Adapters = std::vector<std::shared_ptr<const box::ITypeAdapter>>;
    using Records = std::vector<Record>;

    // Takes the box's lock and opens its file here, so that a box that cannot be opened still
    // stops the start; reading and decoding the lists go to the thread pool, and the first
    // operation that needs them waits for them (a read without holding up the loop).
    QCoro::Task<void> init() override {
        if (_box || _opening) co_return;
        try {
            // Only the ids not yet registered: the two stores share some record types.
            for (const auto& adapter : _adapters) {
                if (!_boxes.isAdapterRegistered(adapter->typeId())) _boxes.registerAdapter(adapter);
            }
            auto opened = std::make_shared<Opened>();
            opened->box = _boxes.openUnread(_boxName);
            _opening = offLoop([opened] {
                try {
                    opened->box->read();
                    opened->lists = _decode(*opened->box);
                } catch (const box::BoxDecodingError&) {
                    opened->box.reset();  // its lock too: the loop opens the file again
                    opened->unreadable = true;
                } catch (...) {
                    opened->box.reset();
                    opened->failure = std::current_exception();
                }
                return opened;
            });
        } catch (...) {
            record_list_box::rethrowAsFailure();
        }
    }

    using Interface::write;
    QCoro::Task<void> write(std::int64_t key, std::shared_ptr<const Records> records) override {
        _finishOpening();
        // Nothing of the lists stays in this frame while it waits: a burst has many waiting.
        auto written = _put(_openKey(key), std::move(records));
        co_await std::move(written);
    }

    QCoro::Task<std::optional<Records>> read(std::int64_t key) override {
        if (_opening) {
            auto opening = *_opening;
            co_await opening;
        }
        _finishOpening();
        const auto found = _lists.find(_openKey(key));
        if (found == _lists.end()) co_return std::nullopt;
        co_return *found->second;
    }

    QCoro::Task<void> clear(std::int64_t key) override {
        const std::string failed = _logName + ": " + _boxName + " clear filed. Box is not initd.";
        _finishOpening();
        if (!_box || key < 0 || key > std::numeric_limits<std::uint32_t>::max()) {
            printToLog(failed);
            co_return;
        }
        const auto boxKey = static_cast<std::uint32_t>(key);
        if (const auto found = _lists.find(boxKey); found != _lists.end()) {
            _box->discard(std::move(found->second));
            _lists.erase(found);
        }
        auto removed = _box->remove(boxKey);
        if (!co_await std::move(removed)) printToLog(failed);
    }

    // The pool's reading holds the box's lock: a store made again right after must find it free.
    ~RecordListStore() override { _abandonOpening(); }

    void close() override {
        _abandonOpening();
        _box.reset();
    }

protected:
    // For stores that offer it: see IQuickResponseStore::shareEqual.
    void shareEqualRecords(std::int64_t key, std::shared_ptr<const Records> records) {
        _finishOpening();
        if (!_box || !records) return;
        const auto found = _lists.find(_openKey(key));
        if (found == _lists.end() || found->second == records || *found->second != *records) return;
        _box->keep(found->first, [records] { return record_list_box::toValue(records); });
        _box->discard(std::exchange(found->second, std::move(records)));
    }

    RecordListStore(box::BoxStore& boxes, std::string boxName, std::string logName,
                    Adapters adapters, CoalescedBox::Options options)
        : _boxName(std::move(boxName)),
          _logName(std::move(logName)),
          _boxes(boxes),
          _adapters(std::move(adapters)),
          _options(std::move(options)) {}

private:
    using Lists = std::map<std::uint32_t, std::shared_ptr<const Records>>;
    struct Opened {
        std::unique_ptr<box::Box> box;
        Lists lists;
        bool unreadable = false;
        std::exception_ptr failure;
    };

    // The box then holds the store's records instead of its own decode of them.
    static Lists _decode(box::Box& box) {
        Lists stored;
        for (const auto& key : box.keys()) {
            const auto* number = std::get_if<std::uint32_t>(&key);
            const box::Value* value = box.get(key);
            if (number == nullptr || value == nullptr || value->isNull()) continue;
            auto records =
                std::make_shared<const Records>(record_list_box::fromValue<Record>(*value));
            box.keepInstead(key, record_list_box::toValue(records));
            stored[*number] = std::move(records);
        }
        return stored;
    }

    // Waits for the pool and lets go of what it read. The future's result keeps the box, and so
    // its lock, until the pool drops the finished task, a moment later; a store opened again at
    // once would find the box locked.
    void _abandonOpening() {
        if (!_opening) return;
        _opening->waitForFinished();
        if (const std::shared_ptr<Opened> opened = _opening->result()) opened->box.reset();
        _opening.reset();
    }

    // Takes what the thread pool read, waiting for it when it is not done yet. A box whose
    // frames cannot be decoded is opened again here, on the loop, to be set aside.
    void _finishOpening() {
        if (!_opening) return;
        const std::shared_ptr<Opened> opened = _opening->result();
        _opening.reset();
        try {
            if (opened->failure) std::rethrow_exception(opened->failure);
            if (opened->unreadable) {
                Lists stored;
                openBoxSettingAsideUnreadable(_boxes, _boxName,
                                              [&stored](box::Box& box) { stored = _decode(box); });
                _box = std::make_unique<CoalescedBox>(_boxes.takeBox(_boxName), _options);
                _lists = std::move(stored);
                return;
            }
            // The pool is done with the box: this store owns it alone from here.
            _box = std::make_unique<CoalescedBox>(std::move(opened->box), _options);
            _lists = std::move(opened->lists);
        } catch (...) {
            record_list_box::rethrowAsFailure();
        }
    }

    QCoro::Task<bool> _put(std::uint32_t key, std::shared_ptr<const Records> snapshot) {
        _box->discard(std::exchange(_lists[key], snapshot));
        return _box->put(key, [snapshot] { return record_list_box::toValue(snapshot); });
    }

    std::uint32_t _openKey(std::int64_t key) const {
        if (!_box) throw PlainFailure("Box " + _boxName + " is not open");
        return record_list_box::keyOf(key);
    }

    std::string _boxName;
    std::string _logName;
    box::BoxStore& _boxes;
    Adapters _adapters;
    CoalescedBox::Options _options;
    Lists _lists;
    std::unique_ptr<CoalescedBox> _box;
    std::optional<QFuture<std::shared_ptr<Opened>>> _opening;
};

}  // namespace talvora
