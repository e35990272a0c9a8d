#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "store/box/value.h"

namespace talvora::box {

class TypeRegistry;

// Appends the box encoding to a byte buffer. All integers little-endian. The tagged writers
// (write, writeInt, writeText, writeRecord, ...) put the type tag before the payload.
// Raises BoxError for a record type without adapter, malformed UTF-8 or an oversized length.
class BinaryWriter {
public:
    explicit BinaryWriter(const TypeRegistry& registry) : _registry(registry) {}

    // A writer that keeps no bytes and only counts them (`size`), to size a buffer before a
    // large value is encoded: growing one by doubling holds up to three times its size.
    static BinaryWriter counting(const TypeRegistry& registry) {
        BinaryWriter writer(registry);
        writer._counting = true;
        return writer;
    }

    void reserve(std::size_t bytes) { _buffer.reserve(bytes); }
    void writeByte(std::uint8_t value) {
        if (_counting) ++_counted;
        else _buffer.push_back(value);
    }
    void writeUint32(std::uint32_t value);
    void writeDouble(double value);
    void writeRaw(const std::uint8_t* data, std::size_t size);
    void patchUint32(std::size_t offset, std::uint32_t value);

    void write(const Value& value);
    void writeNull() { writeByte(kNull); }
    void writeInt(std::int64_t value);
    void writeReal(double value);
    void writeBool(bool value);
    void writeText(std::string_view text);
    void writeBytes(const std::vector<std::uint8_t>& bytes);
    void writeDateTime(std::int64_t millisecondsSinceEpoch, bool isUtc);
    void writeRecord(std::type_index type, const void* object);

    template <typename T>
    void writeRecord(const T& record) {
        writeRecord(typeid(T), &record);
    }

    // A general list whose elements are records of T.
    template <typename Range>
    void writeRecordList(const Range& records) {
        writeByte(kList);
        writeUint32(_count(static_cast<std::size_t>(std::distance(records.begin(), records.end()))));
        for (const auto& record : records) writeRecord(record);
    }

    const std::vector<std::uint8_t>& bytes() const { return _buffer; }
    std::vector<std::uint8_t> take() { return std::move(_buffer); }
    std::size_t size() const { return _counting ? _counted : _buffer.size(); }

    static constexpr std::uint8_t kNull = 0, kInt = 1, kReal = 2, kBool = 3, kText = 4,
                                  kBytes = 5, kIntList = 6, kRealList = 7, kBoolList = 8,
                                  kTextList = 9, kList = 10, kMap = 11, kDateTimeOld = 16,
                                  kBigInt = 17, kDateTime = 18, kFirstRecord = 32;

private:
    void _writeUtf8(std::string_view text);
    static std::uint32_t _count(std::size_t count);

    const TypeRegistry& _registry;
    std::vector<std::uint8_t> _buffer;
    bool _counting = false;
    std::size_t _counted = 0;
};

}  // namespace talvora::box
