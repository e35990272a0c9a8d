/*
 * Puts down an optional field as either its value or an explicit null, so a record keeps the same
 * number of fields whatever is empty. The writers emit the value alone: an adapter writes the
 * field number just before each call, and a reader is given that number to find the value again.
 */
#pragma once

// Writers and readers of optional fields shared by the record adapters.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "domain/auth/time_stamp_to_date_time.h"
#include "store/adapters/stored_auth_data.h"
#include "store/box/binary_writer.h"
#include "store/box/record_fields.h"

namespace talvora::adapter_fields {

using box::BinaryWriter;
using box::RecordFields;
using box::Value;

inline void writeOptionalInt(BinaryWriter& writer, const std::optional<std::int64_t>& value) {
    if (value) {
        writer.writeInt(*value);
    } else {
        writer.writeNull();
    }
}

inline void writeOptionalText(BinaryWriter& writer, const std::optional<std::string>& value) {
    // An empty text counts as a value and is written as text; only an absent one becomes null.
    if (value) {
        writer.writeText(*value);
    } else {
        writer.writeNull();
    }
}

// Date-times of the token record are local date-times (tag 18, not UTC).
inline void writeOptionalDateTime(BinaryWriter& writer, const std::optional<DateTime>& value) {
    if (value) {
        // The raw tick count goes out here and comes back as milliseconds in readOptionalDateTime,
        // so the two must keep the same unit.
        writer.writeDateTime(value->time_since_epoch().count(), false);
    } else {
        writer.writeNull();
    }
}

inline std::optional<DateTime> readOptionalDateTime(const RecordFields& fields, std::uint8_t number) {
    const auto value = fields.optionalDateTime(number);
    if (!value) return std::nullopt;
    return DateTime(std::chrono::milliseconds(value->millisecondsSinceEpoch));
}

inline void writeToken(BinaryWriter& writer, const ProtectedToken& token) {
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&token)) {
        writer.writeBytes(*bytes);
    } else {
        writer.writeText(std::get<std::string>(token));
    }
}

inline ProtectedToken readToken(const RecordFields& fields, std::uint8_t number) {
    const Value* value = fields.get(number);
    // The stored kind decides which alternative comes back, so a token written as text stays text
    // when the record is written again. A missing field also goes on to the text lookup.
    if (value != nullptr && value->kind() == Value::Kind::bytes) return value->asBytes();
    return fields.text(number);
}


}  // namespace talvora::adapter_fields
