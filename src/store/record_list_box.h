#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/box/box_error.h"
#include "store/box/box_store.h"

namespace talvora::record_list_box {

// What the two library stores share: a box of record lists under the operators' ids.

// The operator id as a box key; raises PlainFailure outside 0..2^32-1.
box::BoxKey keyOf(std::int64_t key);

// The open box; raises PlainFailure when it is not open.
box::Box& openedBox(box::BoxStore& boxes, const std::string& name);

// Inside a catch block: passes a Failure on as it is, anything else as a PlainFailure with its
// text, so the global handler logs it with a stack.
[[noreturn]] void rethrowAsFailure();

template <typename T>
void write(box::BoxStore& boxes, const std::string& name, std::int64_t key, std::vector<T> records) {
    box::Value::List list;
    list.reserve(records.size());
    for (auto& record : records) list.push_back(box::Value::record(std::move(record)));
    openedBox(boxes, name).put(keyOf(key), box::Value(std::move(list)));
}

template <typename T>
std::optional<std::vector<T>> read(box::BoxStore& boxes, const std::string& name, std::int64_t key) {
    const box::Value* value = openedBox(boxes, name).get(keyOf(key));
    if (value == nullptr || value->isNull()) return std::nullopt;
    std::vector<T> records;
    records.reserve(value->asList().size());
    for (const auto& element : value->asList()) {
        const T* record = element.recordAs<T>();
        if (record == nullptr) throw box::BoxDecodingError("The box holds a list of other records.");
        records.push_back(*record);
    }
    return records;
}

}  // namespace talvora::record_list_box
