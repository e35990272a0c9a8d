/*
 * Decodes a whole record up front into a small vector of number and value pairs, then answers
 * typed questions about it. The getters go through get, which treats a null value as missing, and
 * then through _as, which checks the kind. Absence is handled by a default, an empty optional or,
 * through _required, an exception. A value of the wrong kind raises BoxDecodingError even where a
 * default was given. Returned values are copies, but the pointer from get refers into this object
 * and must not outlive it.
 */
#include "store/box/record_fields.h"

#include "store/box/box_error.h"

namespace talvora::box {

RecordFields::RecordFields(BinaryReader& reader, std::string_view recordName)
    : _recordName(recordName) {
    // The count is one byte, so a record has at most 255 pairs, and the loop ends before its
    // one-byte index could wrap.
    const std::uint8_t count = reader.readByte();
    _fields.reserve(count);
    for (std::uint8_t i = 0; i < count; ++i) {
        // The number precedes its value in the stream. Every value is read, even for numbers
        // nobody asks for, because that is what moves the reader on to the next pair.
        const std::uint8_t number = reader.readByte();
        Value value = reader.read();
        // A later pair for the same number wins, as in a map.
        bool replaced = false;
        // Keeps one entry per number, which lets get stop at the first match. The pairs (1, "a"),
        // (2, 5), (1, "b") leave two entries, with field 1 holding "b". A later null replaces an
        // earlier value too, and the field then counts as missing.
        for (auto& field : _fields) {
            if (field.first == number) {
                field.second = std::move(value);
                replaced = true;
                break;
            }
        }
        // NOLINTNEXTLINE(bugprone-use-after-move): reached only when the loop did not move it
        if (!replaced) _fields.emplace_back(number, std::move(value));
    }
}

const Value* RecordFields::get(std::uint8_t number) const {
    for (const auto& [fieldNumber, value] : _fields) {
        if (fieldNumber == number) return value.isNull() ? nullptr : &value;
    }
    return nullptr;
}

// Fails alike for a field that was never written and for one written as null.
const Value& RecordFields::_required(std::uint8_t number) const {
    const Value* value = get(number);
    if (value == nullptr) {
        throw BoxDecodingError("Field " + std::to_string(number) + " of " + _recordName +
                               " is required but missing.");
    }
    return *value;
}

// Kinds must match exactly; an integer is not accepted where a real number is wanted. The field
// number serves only the failure text.
const Value& RecordFields::_as(const Value& value, Value::Kind kind, std::uint8_t number) const {
    if (value.kind() != kind) {
        throw BoxDecodingError("Field " + std::to_string(number) + " of " + _recordName +
                               " holds a " + Value::kindName(value.kind()) + " where a " +
                               Value::kindName(kind) + " is expected.");
    }
    return value;
}

// Reached from the header's _record template, both for a value that is no record and for a record
// of another C++ type.
void RecordFields::_wrongRecord(std::uint8_t number) const {
    throw BoxDecodingError("Field " + std::to_string(number) + " of " + _recordName +
                           " does not hold the record it should.");
}

std::int64_t RecordFields::integer(std::uint8_t number) const {
    return _as(_required(number), Value::Kind::integer, number).asInt();
}

std::int64_t RecordFields::integer(std::uint8_t number, std::int64_t fallback) const {
    // The fallback covers absence only; a text stored under this number still raises.
    return optionalInteger(number).value_or(fallback);
}

std::optional<std::int64_t> RecordFields::optionalInteger(std::uint8_t number) const {
    const Value* value = get(number);
    if (value == nullptr) return std::nullopt;
    return _as(*value, Value::Kind::integer, number).asInt();
}

std::string RecordFields::text(std::uint8_t number) const {
    return _as(_required(number), Value::Kind::text, number).asText();
}

std::string RecordFields::text(std::uint8_t number, std::string fallback) const {
    auto value = optionalText(number);
    return value ? std::move(*value) : std::move(fallback);
}

std::optional<std::string> RecordFields::optionalText(std::uint8_t number) const {
    const Value* value = get(number);
    if (value == nullptr) return std::nullopt;
    return _as(*value, Value::Kind::text, number).asText();
}

bool RecordFields::boolean(std::uint8_t number) const {
    return _as(_required(number), Value::Kind::boolean, number).asBool();
}

bool RecordFields::boolean(std::uint8_t number, bool fallback) const {
    const Value* value = get(number);
    if (value == nullptr) return fallback;
    return _as(*value, Value::Kind::boolean, number).asBool();
}

std::optional<Value::DateTime> RecordFields::optionalDateTime(std::uint8_t number) const {
    const Value* value = get(number);
    if (value == nullptr) return std::nullopt;
    return _as(*value, Value::Kind::dateTime, number).asDateTime();
}

}  // namespace talvora::box
