#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

namespace talvora::box {

// One value of the box encoding: what a frame holds and what a record field holds. Records are
// shared, immutable objects of a type that has a registered adapter.
class Value {
public:
    using Bytes = std::vector<std::uint8_t>;
    using IntList = std::vector<std::int64_t>;
    using RealList = std::vector<double>;
    using BoolList = std::vector<bool>;
    using TextList = std::vector<std::string>;
    using List = std::vector<Value>;
    using Map = std::vector<std::pair<Value, Value>>;

    struct DateTime {
        std::int64_t millisecondsSinceEpoch = 0;
        bool isUtc = false;
        bool operator==(const DateTime&) const = default;
    };
    struct BigInt {
        std::string decimal;
        bool operator==(const BigInt&) const = default;
    };
    struct Record {
        std::type_index type;
        std::shared_ptr<const void> object;
        // Records compare by identity: the box never needs more.
        bool operator==(const Record& other) const { return object == other.object; }
    };

    // A list of records that lie one after another in one array of T, which the run keeps
    // alive: what a store hands its box so that the box holds no reference per record. Written
    // exactly as a list of those records; a box never reads one back.
    struct RecordRun {
        std::type_index type;
        std::shared_ptr<const void> first;  // keeps the whole array
        std::size_t count = 0;
        std::size_t stride = 0;

        template <typename T>
        static RecordRun of(const std::shared_ptr<const std::vector<T>>& records) {
            return {typeid(T), std::shared_ptr<const void>(records, records->data()),
                    records->size(), sizeof(T)};
        }
        const void* at(std::size_t i) const {
            return static_cast<const char*>(first.get()) + i * stride;
        }
        template <typename T>
        const T* as() const {
            return type == std::type_index(typeid(T)) ? static_cast<const T*>(first.get())
                                                      : nullptr;
        }
        bool operator==(const RecordRun& other) const {
            return first == other.first && count == other.count;
        }
    };

    enum class Kind {
        null, integer, real, boolean, text, bytes, intList, realList, boolList, textList, list,
        map, dateTime, bigInt, record, recordRun
    };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(int value) : _data(static_cast<std::int64_t>(value)) {}
    Value(std::int64_t value) : _data(value) {}
    Value(double value) : _data(value) {}
    Value(bool value) : _data(value) {}
    Value(const char* value) : _data(std::string(value)) {}
    Value(std::string value) : _data(std::move(value)) {}
    Value(Bytes value) : _data(std::move(value)) {}
    Value(IntList value) : _data(std::move(value)) {}
    Value(RealList value) : _data(std::move(value)) {}
    Value(BoolList value) : _data(std::move(value)) {}
    Value(TextList value) : _data(std::move(value)) {}
    Value(List value) : _data(std::move(value)) {}
    Value(Map value) : _data(std::move(value)) {}
    Value(DateTime value) : _data(value) {}
    Value(BigInt value) : _data(std::move(value)) {}
    Value(Record value) : _data(std::move(value)) {}
    Value(RecordRun value) : _data(std::move(value)) {}

    template <typename T>
    static Value record(T object) {
        return Value(Record{typeid(T), std::make_shared<const T>(std::move(object))});
    }

    Kind kind() const { return static_cast<Kind>(_data.index()); }
    bool isNull() const { return kind() == Kind::null; }

    // Typed access; raise BoxDecodingError when the value is of another kind.
    std::int64_t asInt() const;
    double asReal() const;
    bool asBool() const;
    const std::string& asText() const;
    const Bytes& asBytes() const;
    const IntList& asIntList() const;
    const RealList& asRealList() const;
    const BoolList& asBoolList() const;
    const TextList& asTextList() const;
    const List& asList() const;
    const Map& asMap() const;
    const DateTime& asDateTime() const;
    const BigInt& asBigInt() const;
    const Record& asRecord() const;
    const RecordRun& asRecordRun() const;

    // The record object when this is a record of type T, else null.
    template <typename T>
    const T* recordAs() const {
        const auto* held = std::get_if<Record>(&_data);
        if (held == nullptr || held->type != std::type_index(typeid(T))) return nullptr;
        return static_cast<const T*>(held->object.get());
    }

    // The map entry under a text key, else null.
    const Value* find(const std::string& key) const;

    static const char* kindName(Kind kind);

    bool operator==(const Value&) const = default;

private:
    template <typename T>
    const T& _as(Kind wanted) const;
    [[noreturn]] void _wrongKind(Kind wanted) const;

    std::variant<std::monostate, std::int64_t, double, bool, std::string, Bytes, IntList, RealList,
                 BoolList, TextList, List, Map, DateTime, BigInt, Record, RecordRun>
        _data;
};

}  // namespace talvora::box
