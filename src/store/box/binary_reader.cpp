/*
 * Turns encoded bytes back into a Value, one tagged item at a time. read takes a tag byte and
 * _readTagged picks the payload reader for it; lists and maps call read again for their elements,
 * and record tags go to an adapter that continues on the same reader. All of them share one
 * position, which moves forward past what was consumed, so payloads must be read in the exact
 * order they were written. Lengths found in the bytes are checked against what is left before they
 * are used.
 */
#include "store/box/binary_reader.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "store/box/binary_writer.h"
#include "store/box/box_error.h"
#include "store/box/type_registry.h"
#include "store/box/utf8.h"

namespace talvora::box {

namespace {

// Deeper nesting than any record of ours needs; bounds the recursion on hostile bytes.
constexpr int kMaxDepth = 256;

}  // namespace

// Compares with what is left instead of adding count to the position, so a huge count cannot wrap
// around and pass.
void BinaryReader::_need(std::size_t count) const {
    if (count > remaining()) throw BoxDecodingError("Not enough bytes available.");
}

void BinaryReader::_needElements(std::uint32_t count, std::size_t elementSize) const {
    // The product is taken in 64 bits: a count of 4294967295 times 8 would wrap in 32 bits and let
    // a far too large reserve through.
    if (static_cast<std::uint64_t>(count) * elementSize > remaining()) {
        throw BoxDecodingError("Not enough bytes available.");
    }
}

std::uint8_t BinaryReader::readByte() {
    _need(1);
    return _data[_position++];
}

// Puts the bytes together by hand, lowest first, so the result depends on neither the machine's
// byte order nor alignment. The bytes 2C 01 00 00 give 300.
std::uint32_t BinaryReader::readUint32() {
    _need(4);
    const std::uint8_t* p = _data + _position;
    _position += 4;
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

double BinaryReader::readDouble() {
    _need(8);
    std::uint64_t bits = 0;
    // Starts at the last byte and shifts upwards, so byte 7 ends as the top one, matching the
    // low-to-high order of writeDouble.
    for (int i = 7; i >= 0; --i) bits = bits << 8 | _data[_position + i];
    _position += 8;
    return std::bit_cast<double>(bits);
}

std::int64_t BinaryReader::readIntPayload() {
    const double value = readDouble();
    // NaN would slip past both range tests below, and casting it to an integer is undefined.
    if (!std::isfinite(value)) throw BoxDecodingError("Integer payload is not a finite number.");
    // 2^63 is the first double above the int64 range; clamp rather than overflow.
    if (value >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    // -2^63 is itself a double and fits, so it passes this test and is converted exactly. The cast
    // drops a fraction towards zero: 2.9 becomes 2.
    if (value < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

std::string BinaryReader::readUtf8(std::size_t byteCount) {
    _need(byteCount);
    std::string text(reinterpret_cast<const char*>(_data + _position), byteCount);
    _position += byteCount;
    if (!isValidUtf8(text)) throw BoxDecodingError("Text is not valid UTF-8.");
    return text;
}

Value BinaryReader::read() {
    const std::uint8_t tag = readByte();
    // The 256th nested level is still read, the 257th raises. The count goes up before the payload
    // is read and down after it, so siblings in a list share one level.
    if (++_depth > kMaxDepth) throw BoxDecodingError("Value nested too deeply.");
    Value value = _readTagged(tag);
    --_depth;
    return value;
}

// Expects the tag to be consumed already and the position to be at the first payload byte.
Value BinaryReader::_readTagged(std::uint8_t tag) {
    using W = BinaryWriter;
    switch (tag) {
        case W::kNull: return Value();
        case W::kInt: return Value(readIntPayload());
        case W::kReal: return Value(readDouble());
        case W::kBool: return Value(readByte() != 0);
        case W::kText: return Value(readUtf8(readUint32()));
        case W::kBytes: {
            const auto count = readUint32();
            _need(count);
            Value::Bytes bytes(_data + _position, _data + _position + count);
            _position += count;
            return Value(std::move(bytes));
        }
        case W::kIntList: {
            const auto count = readUint32();
            _needElements(count, 8);
            Value::IntList list;
            list.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i) list.push_back(readIntPayload());
            return Value(std::move(list));
        }
        case W::kRealList: {
            const auto count = readUint32();
            // An element is 8 bytes wide, so the check is exact. With 80 bytes left, a count of 10
            // passes and 11 raises before anything is reserved.
            _needElements(count, 8);
            Value::RealList list;
            list.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i) list.push_back(readDouble());
            return Value(std::move(list));
        }
        case W::kBoolList: {
            const auto count = readUint32();
            _needElements(count, 1);
            Value::BoolList list;
            list.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i) list.push_back(readByte() != 0);
            return Value(std::move(list));
        }
        case W::kTextList: {
            const auto count = readUint32();
            // Even an empty text takes the 4 bytes of its length, which makes 4 the least an
            // element can need.
            _needElements(count, 4);
            Value::TextList list;
            list.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i) list.push_back(readUtf8(readUint32()));
            return Value(std::move(list));
        }
        case W::kList: {
            const auto count = readUint32();
            // The smallest element is a bare tag, such as null, hence one byte each.
            _needElements(count, 1);
            Value::List list;
            list.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i) list.push_back(read());
            return Value(std::move(list));
        }
        case W::kMap: {
            const auto count = readUint32();
            _needElements(count, 2);
            Value::Map map;
            map.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                // Key and item are read in separate statements because the order in which call
                // arguments are evaluated is not fixed. Pairs are appended as they come, so a
                // repeated key stays in the result twice.
                Value key = read();
                Value item = read();
                map.emplace_back(std::move(key), std::move(item));
            }
            return Value(std::move(map));
        }
        // This older form carries no UTC flag, so it is read as not UTC.
        case W::kDateTimeOld: return Value(Value::DateTime{readIntPayload(), false});
        case W::kBigInt: {
            const std::uint8_t length = readByte();
            _need(length);
            std::string decimal(reinterpret_cast<const char*>(_data + _position), length);
            _position += length;
            if (!isDecimal(decimal)) throw BoxDecodingError("Big integer is not a decimal number.");
            return Value(Value::BigInt{std::move(decimal)});
        }
        case W::kDateTime: {
            const std::int64_t milliseconds = readIntPayload();
            const bool isUtc = readByte() != 0;
            return Value(Value::DateTime{milliseconds, isUtc});
        }
        default: break;
    }
    // Tags from 32 up carry the adapter's id: tag 35 looks up id 3. Lower tags that no case took
    // get no adapter and raise below.
    const ITypeAdapter* adapter =
        tag >= W::kFirstRecord ? _registry.findById(tag - W::kFirstRecord) : nullptr;
    if (adapter == nullptr) {
        throw BoxDecodingError("Cannot read, unknown typeId: " + std::to_string(tag) +
                               ". Did you forget to register an adapter?");
    }
    return adapter->read(*this);
}

}  // namespace talvora::box
