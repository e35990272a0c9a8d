#pragma once

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/logger.h"
#include "store/box/i_type_adapter.h"
#include "store/box_opening.h"
#include "store/record_list_box.h"

namespace talvora {

// The shape both library stores share: one box of record lists keyed by the operator's id.
// `Interface` names the store's operations; `Record` is the element of its lists.
template <typename Interface, typename Record>
class RecordListStore : public Interface {
public:
    using Adapters = std::vector<std::shared_ptr<const box::ITypeAdapter>>;

    QCoro::Task<void> init() override {
        try {
            // Only the ids not yet registered: the two stores share some record types.
            for (const auto& adapter : _adapters) {
                if (!_boxes.isAdapterRegistered(adapter->typeId())) _boxes.registerAdapter(adapter);
            }
            openBoxSettingAsideUnreadable(_boxes, _boxName);
        } catch (...) {
            record_list_box::rethrowAsFailure();
        }
        co_return;
    }

    QCoro::Task<void> write(std::int64_t key, std::vector<Record> records) override {
        try {
            record_list_box::write(_boxes, _boxName, key, std::move(records));
        } catch (...) {
            record_list_box::rethrowAsFailure();
        }
        co_return;
    }

    QCoro::Task<std::optional<std::vector<Record>>> read(std::int64_t key) override {
        try {
            co_return record_list_box::read<Record>(_boxes, _boxName, key);
        } catch (...) {
            record_list_box::rethrowAsFailure();
        }
    }

    QCoro::Task<void> clear(std::int64_t key) override {
        try {
            record_list_box::openedBox(_boxes, _boxName).deleteKey(record_list_box::keyOf(key));
        } catch (const std::exception&) {
            printToLog(_logName + ": " + _boxName + " clear filed. Box is not initd.");
        }
        co_return;
    }

protected:
    RecordListStore(box::BoxStore& boxes, std::string boxName, std::string logName,
                    Adapters adapters)
        : _boxName(std::move(boxName)),
          _logName(std::move(logName)),
          _boxes(boxes),
          _adapters(std::move(adapters)) {}

private:
    std::string _boxName;
    std::string _logName;
    box::BoxStore& _boxes;
    Adapters _adapters;
};

}  // namespace talvora
