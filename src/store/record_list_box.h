#pragma once

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

#include "store/box/box_error.h"
#include "store/box/value.h"

namespace talvora::record_list_box {

// What the two library stores share: a box of record lists under the operators' ids.

// The operator id as a box key; raises PlainFailure outside 0..2^32-1.
std::uint32_t keyOf(std::int64_t key);

// Inside a catch block: passes a Failure on as it is, anything else as a PlainFailure with its
// text that keeps the original as its nested cause, so the global handler logs it with a stack
// and the start-up can still tell what failed.
[[noreturn]] void rethrowAsFailure();

// The list as a box value that points into `records` itself: nothing is copied.
template <typename T>
box::Value toValue(const std::shared_ptr<const std::vector<T>>& records) {
    return box::Value(box::Value::RecordRun::of(records));
}

// Raises BoxDecodingError when the value is not a list of T records.
template <typename T>
std::vector<T> fromValue(const box::Value& value) {
    constexpr const char* kOtherRecords = "The box holds a list of other records.";
    if (value.kind() == box::Value::Kind::recordRun) {
        const auto& run = value.asRecordRun();
        const T* first = run.as<T>();
        if (first == nullptr && run.count > 0) throw box::BoxDecodingError(kOtherRecords);
        return std::vector<T>(first, first + run.count);
    }
    std::vector<T> records;
    records.reserve(value.asList().size());
    for (const auto& element : value.asList()) {
        const T* record = element.recordAs<T>();
        if (record == nullptr) throw box::BoxDecodingError(kOtherRecords);
        records.push_back(*record);
    }
    return records;
}

}  // namespace talvora::record_list_box
