/*
 * Encodes values as a tag byte followed by a payload that BinaryReader can read back. The typed
 * writers all end in writeByte and writeRaw, and these two decide where bytes go: into the buffer,
 * into a mere count, or through the buffer to a sink. Measuring a value and streaming it therefore
 * run the same encoding code as an ordinary write and arrive at the same length. Checks are made
 * while writing, so an error in a nested value can leave the bytes before it already written.
 */
#include "store/box/binary_writer.h"

#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "store/box/box_error.h"
#include "store/box/demangle.h"
#include "store/box/type_registry.h"
#include "store/box/utf8.h"

namespace talvora::box {

// Splits the number by shifting, lowest byte first, whatever the byte order of the machine: 300
// becomes 2C 01 00 00.
void BinaryWriter::writeUint32(std::uint32_t value) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value),
                                   static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 24)};
    writeRaw(bytes, 4);
}

void BinaryWriter::writeDouble(double value) {
    auto bits = std::bit_cast<std::uint64_t>(value);
    std::uint8_t bytes[8];
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(bits);
        bits >>= 8;
    }
    writeRaw(bytes, 8);
}

BinaryWriter BinaryWriter::counting(const TypeRegistry& registry) {
    BinaryWriter writer(registry);
    writer._counting = true;
    return writer;
}

BinaryWriter BinaryWriter::streaming(const TypeRegistry& registry, Sink sink, std::size_t piece) {
    BinaryWriter writer(registry);
    writer._sink = std::move(sink);
    writer._piece = piece;
    // The buffer is handed over once it reaches a piece, so it may run a little past that. The
    // extra quarter takes such an overrun without growing: 256 KiB gets room for 320 KiB.
    writer._buffer.reserve(piece + piece / 4);
    return writer;
}

void BinaryWriter::writeRaw(const std::uint8_t* data, std::size_t size) {
    if (_counting) {
        _counted += size;
        return;
    }
    // The data goes into the buffer whole before the size is tested. A piece is thus a threshold
    // and not a ceiling: one long run is handed over in a single call.
    _buffer.insert(_buffer.end(), data, data + size);
    if (_sink && _buffer.size() >= _piece) _handOver();
}

void BinaryWriter::_handOver() {
    _sink(_buffer.data(), _buffer.size());
    // Moves the amount from the buffer's share of size() to the counted share, so the total does
    // not change. The clear keeps the buffer's capacity for the next piece.
    _counted += _buffer.size();
    _buffer.clear();
}

// A streaming writer needs this call at the end, or a tail shorter than one piece stays in the
// buffer. Without a sink it does nothing.
void BinaryWriter::finish() {
    if (_sink && !_buffer.empty()) _handOver();
}

// Overwrites four bytes written earlier, for a length known only afterwards. The offset counts
// from the start of all output, and the four bytes there must already have been written.
void BinaryWriter::patchUint32(std::size_t offset, std::uint32_t value) {
    if (_counting) return;
    // Only the bytes still held can be patched: a streaming writer's first ones are gone.
    if (offset < _counted) throw BoxError("Cannot patch bytes already handed over.");
    offset -= _counted;
    for (int i = 0; i < 4; ++i) _buffer[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Lengths are stored in 32 bits; a larger one raises here instead of being cut to its low bits.
std::uint32_t BinaryWriter::_count(std::size_t count) {
    if (count > std::numeric_limits<std::uint32_t>::max()) {
        throw BoxError("Cannot write a value longer than 4294967295 elements.");
    }
    return static_cast<std::uint32_t>(count);
}

// Writes no tag, so that elements of a text list can use it too. The length is in bytes and not in
// characters: "é" counts as 2.
void BinaryWriter::_writeUtf8(std::string_view text) {
    if (!isValidUtf8(text)) throw BoxError("Cannot write text that is not valid UTF-8.");
    writeUint32(_count(text.size()));
    writeRaw(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void BinaryWriter::writeInt(std::int64_t value) {
    writeByte(kInt);
    // Integers travel as doubles, so they are exact up to 2^53 in size; 2^53 + 1 is stored as
    // 2^53.
    writeDouble(static_cast<double>(value));
}

void BinaryWriter::writeReal(double value) {
    writeByte(kReal);
    writeDouble(value);
}

void BinaryWriter::writeBool(bool value) {
    writeByte(kBool);
    writeByte(value ? 1 : 0);
}

void BinaryWriter::writeText(std::string_view text) {
    writeByte(kText);
    _writeUtf8(text);
}

void BinaryWriter::writeBytes(const std::vector<std::uint8_t>& bytes) {
    writeByte(kBytes);
    writeUint32(_count(bytes.size()));
    writeRaw(bytes.data(), bytes.size());
}

void BinaryWriter::writeDateTime(std::int64_t millisecondsSinceEpoch, bool isUtc) {
    // Writes the newer form with the UTC flag; kDateTimeOld is not produced by any writer here.
    writeByte(kDateTime);
    writeDouble(static_cast<double>(millisecondsSinceEpoch));
    writeByte(isUtc ? 1 : 0);
}

void BinaryWriter::writeRecord(std::type_index type, const void* object) {
    const ITypeAdapter* adapter = _registry.findByType(type);
    if (adapter == nullptr) {
        throw BoxError("Cannot write, unknown type: " + demangle(type.name()) +
                       ". Did you forget to register an adapter?");
    }
    // Id 3 becomes tag 35. The tag is one byte, so an id must be 223 at most to fit above 32.
    writeByte(static_cast<std::uint8_t>(kFirstRecord + adapter->typeId()));
    // The adapter writes the fields into this same writer, and no length is stored for the record.
    // Its read must therefore consume exactly the bytes its write produced, or what follows is
    // decoded from the wrong place.
    adapter->write(*this, object);
}

void BinaryWriter::write(const Value& value) {
    using Kind = Value::Kind;
    switch (value.kind()) {
        case Kind::null: writeNull(); return;
        case Kind::integer: writeInt(value.asInt()); return;
        case Kind::real: writeReal(value.asReal()); return;
        case Kind::boolean: writeBool(value.asBool()); return;
        case Kind::text: writeText(value.asText()); return;
        case Kind::bytes: writeBytes(value.asBytes()); return;
        case Kind::intList: {
            const auto& list = value.asIntList();
            writeByte(kIntList);
            writeUint32(_count(list.size()));
            // The element type is given once by the list's tag, so the elements are bare payloads
            // of 8 bytes.
            for (const auto item : list) writeDouble(static_cast<double>(item));
            return;
        }
        case Kind::realList: {
            const auto& list = value.asRealList();
            writeByte(kRealList);
            writeUint32(_count(list.size()));
            for (const auto item : list) writeDouble(item);
            return;
        }
        case Kind::boolList: {
            const auto& list = value.asBoolList();
            writeByte(kBoolList);
            writeUint32(_count(list.size()));
            for (const bool item : list) writeByte(item ? 1 : 0);
            return;
        }
        case Kind::textList: {
            const auto& list = value.asTextList();
            writeByte(kTextList);
            writeUint32(_count(list.size()));
            for (const auto& item : list) _writeUtf8(item);
            return;
        }
        case Kind::list: {
            const auto& list = value.asList();
            writeByte(kList);
            writeUint32(_count(list.size()));
            // Here each element brings its own tag, so the kinds may be mixed and lists may nest.
            for (const auto& item : list) write(item);
            return;
        }
        case Kind::map: {
            const auto& map = value.asMap();
            writeByte(kMap);
            writeUint32(_count(map.size()));
            // Pairs go out in the order the map holds them, key first, which is the order the
            // reader expects.
            for (const auto& [key, item] : map) {
                write(key);
                write(item);
            }
            return;
        }
        case Kind::dateTime: {
            const auto& dateTime = value.asDateTime();
            writeDateTime(dateTime.millisecondsSinceEpoch, dateTime.isUtc);
            return;
        }
        case Kind::bigInt: {
            const auto& decimal = value.asBigInt().decimal;
            // The length is stored in a single byte, which sets the limit of 255.
            if (decimal.size() > 255 || !isDecimal(decimal)) {
                throw BoxError("Cannot write a big integer that is not a decimal of 255 digits at most.");
            }
            writeByte(kBigInt);
            writeByte(static_cast<std::uint8_t>(decimal.size()));
            writeRaw(reinterpret_cast<const std::uint8_t*>(decimal.data()), decimal.size());
            return;
        }
        case Kind::record: {
            const auto& record = value.asRecord();
            writeRecord(record.type, record.object.get());
            return;
        }
        case Kind::recordRun: {
            const auto& run = value.asRecordRun();
            // A run of records is encoded like a general list of records, so it comes back from
            // the reader as a plain list.
            writeByte(kList);
            writeUint32(_count(run.count));
            for (std::size_t i = 0; i < run.count; ++i) writeRecord(run.type, run.at(i));
            return;
        }
    }
}

}  // namespace talvora::box
