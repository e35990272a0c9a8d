#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

    using Sink = std::function<void(const std::uint8_t* data, std::size_t size)>;

    // A writer that keeps no bytes and only counts them (`size`): a value is measured before it
    // is encoded, since growing a buffer by doubling holds up to three times its size.
    static BinaryWriter counting(const TypeRegistry& registry);
    // A writer that hands its bytes to `sink` in pieces of about `piece` bytes as it goes, so a
    // large value is never whole in memory. `finish` hands over the rest; `size` counts all.
    static BinaryWriter streaming(const TypeRegistry& registry, Sink sink, std::size_t piece);

    void reserve(std::size_t bytes) { _buffer.reserve(bytes); }
    void writeByte(std::uint8_t value) {
        if (_counting) {
            ++_counted;
            return;
        }
        _buffer.push_back(value);
        if (_sink && _buffer.size() >= _piece) _handOver();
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
    std::size_t size() const { return _counted + _buffer.size(); }
    void finish();

    static constexpr std::uint8_t kNull = 0, kInt = 1, kReal = 2, kBool = 3, kText = 4,
                                  kBytes = 5, kIntList = 6, kRealList = 7, kBoolList = 8,
                                  kTextList = 9, kList = 10, kMap = 11, kDateTimeOld = 16,
                                  kBigInt = 17, kDateTime = 18, kFirstRecord = 32;

private:
    void _writeUtf8(std::string_view text);
    void _handOver();
    static std::uint32_t _count(std::size_t count);

    const TypeRegistry& _registry;
    std::vector<std::uint8_t> _buffer;
    bool _counting = false;
    // Bytes counted, or handed to the sink, and no longer in the buffer.
    std::size_t _counted = 0;
    Sink _sink;
    std::size_t _piece = 0;
};

}  // namespace talvora::box
