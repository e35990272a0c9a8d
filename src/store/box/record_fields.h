#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/box/binary_reader.h"
#include "store/box/value.h"

namespace talvora::box {

// The fields of one record as read from the record encoding: a count N, then N pairs of field
// number and tagged value. Field numbers the record does not ask for are ignored; a missing
// field and a null one both take the default, and a required field without default raises
// BoxDecodingError.
class RecordFields {
public:
    RecordFields(BinaryReader& reader, std::string_view recordName);

    // The field's value; null when it is missing or holds null.
    const Value* get(std::uint8_t number) const;

    std::int64_t integer(std::uint8_t number) const;
    std::int64_t integer(std::uint8_t number, std::int64_t fallback) const;
    std::optional<std::int64_t> optionalInteger(std::uint8_t number) const;

    std::string text(std::uint8_t number) const;
    std::string text(std::uint8_t number, std::string fallback) const;
    std::optional<std::string> optionalText(std::uint8_t number) const;

    bool boolean(std::uint8_t number) const;
    bool boolean(std::uint8_t number, bool fallback) const;

    std::optional<Value::DateTime> optionalDateTime(std::uint8_t number) const;

    template <typename T>
    std::optional<T> optionalRecord(std::uint8_t number) const {
        const Value* value = get(number);
        if (value == nullptr) return std::nullopt;
        return _record<T>(*value, number);
    }

    template <typename T>
    T record(std::uint8_t number) const {
        return _record<T>(_required(number), number);
    }

    // A general list whose every element is a record of T.
    template <typename T>
    std::optional<std::vector<T>> optionalRecordList(std::uint8_t number) const {
        const Value* value = get(number);
        if (value == nullptr) return std::nullopt;
        const auto& list = _as(*value, Value::Kind::list, number).asList();
        std::vector<T> records;
        records.reserve(list.size());
        for (const auto& element : list) records.push_back(_record<T>(element, number));
        return records;
    }

private:
    const Value& _required(std::uint8_t number) const;
    const Value& _as(const Value& value, Value::Kind kind, std::uint8_t number) const;
    [[noreturn]] void _wrongRecord(std::uint8_t number) const;

    template <typename T>
    T _record(const Value& value, std::uint8_t number) const {
        const T* record = value.recordAs<T>();
        if (record == nullptr) _wrongRecord(number);
        return *record;
    }

    std::string _recordName;
    std::vector<std::pair<std::uint8_t, Value>> _fields;
};

}  // namespace talvora::box
