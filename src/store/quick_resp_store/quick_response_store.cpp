#include "store/quick_resp_store/quick_response_store.h"

#include "core/logger.h"
#include "store/adapters/parent_data_adapter.h"
#include "store/adapters/quick_response_detailed_data_adapter.h"
#include "store/box_opening.h"
#include "store/record_list_box.h"

namespace talvora {

QuickResponseStore::QuickResponseStore(box::BoxStore& boxes, std::string boxName)
    : _boxName(std::move(boxName)), _boxes(boxes) {}

QCoro::Task<void> QuickResponseStore::init() {
    try {
        // Only the ids not yet registered: the tree store registers the same ones.
        for (const auto& adapter : std::vector<std::shared_ptr<const box::ITypeAdapter>>{
                 std::make_shared<QuickResponseDetailedDataAdapter>(),
                 std::make_shared<ParentDataAdapter>()}) {
            if (!_boxes.isAdapterRegistered(adapter->typeId())) _boxes.registerAdapter(adapter);
        }
        openBoxSettingAsideUnreadable(_boxes, _boxName);
    } catch (...) {
        record_list_box::rethrowAsFailure();
    }
    co_return;
}

QCoro::Task<void> QuickResponseStore::write(std::int64_t key, Items items) {
    try {
        record_list_box::write(_boxes, _boxName, key, std::move(items));
    } catch (...) {
        record_list_box::rethrowAsFailure();
    }
    co_return;
}

QCoro::Task<std::optional<QuickResponseStore::Items>> QuickResponseStore::read(std::int64_t key) {
    try {
        co_return record_list_box::read<QuickResponseDetailedData>(_boxes, _boxName, key);
    } catch (...) {
        record_list_box::rethrowAsFailure();
    }
}

QCoro::Task<void> QuickResponseStore::clear(std::int64_t key) {
    try {
        record_list_box::openedBox(_boxes, _boxName).deleteKey(record_list_box::keyOf(key));
    } catch (const std::exception&) {
        printToLog("QuickResponseBox: " + _boxName + " clear filed. Box is not initd.");
    }
    co_return;
}

}  // namespace talvora
