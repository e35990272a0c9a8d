#pragma once

// Readers shared by the record codecs. Absent and null are the same to every reader; a present
// value of another kind raises JsonFieldError naming the key.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "domain/common/immutable_list.h"
#include "domain/common/json_field_error.h"

namespace talvora::json_reader {

using Json = nlohmann::json;

// "an integer", "text", "a real number", ... for failure texts.
std::string kindName(const Json& value);

// Raises unless the value is an object; `record` names what was expected.
void requireObject(const Json& value, const char* record);

// The member under key, or nullptr when it is absent or null.
const Json* present(const Json& object, const char* key);

// An integer kind (signed or unsigned) that fits 64-bit signed; a real fails, 12.0 included.
std::int64_t asInt(const Json& value, const char* key);
std::string asText(const Json& value, const char* key);
bool asBool(const Json& value, const char* key);

std::optional<std::int64_t> optInt(const Json& object, const char* key);
std::optional<std::string> optText(const Json& object, const char* key);
std::optional<bool> optBool(const Json& object, const char* key);
// A value that must be there and not null.
std::int64_t requiredInt(const Json& object, const char* key);
std::string requiredText(const Json& object, const char* key);
bool requiredBool(const Json& object, const char* key);
// Only a JSON real (written with a fraction or an exponent) counts; anything else is absent.
std::optional<double> optRealOnly(const Json& object, const char* key);
// Any number, integer or real; it must be there.
double requiredNumber(const Json& object, const char* key);
// An integer as is, a real truncated toward zero; anything else, or a number beyond the 64-bit
// signed range, is absent.
std::optional<std::int64_t> optTruncatedInt(const Json& object, const char* key);
// A required member that must be present, null included as missing.
const Json& requiredMember(const Json& object, const char* key);

// Reads a nested record, naming the key in any failure from inside it.
template <typename Read>
auto nested(const Json& value, const char* key, Read read) -> decltype(read(value)) {
    try {
        return read(value);
    } catch (const JsonFieldError& error) {
        throw error.within(key);
    }
}

// An array whose every element is read by `read`; failures name the element ("children[3].id").
template <typename T, typename Read>
ImmutableList<T> list(const Json& value, const char* key, Read read) {
    if (!value.is_array()) throw JsonFieldError(key, "expected an array, got " + kindName(value));
    std::vector<T> items;
    items.reserve(value.size());
    std::size_t index = 0;
    for (const auto& element : value) {
        try {
            items.push_back(read(element));
        } catch (const JsonFieldError& error) {
            throw error.within(std::string(key) + "[" + std::to_string(index) + "]");
        }
        ++index;
    }
    return ImmutableList<T>(std::move(items));
}

template <typename T, typename Read>
std::optional<ImmutableList<T>> optList(const Json& object, const char* key, Read read) {
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    return list<T>(*value, key, read);
}

}  // namespace talvora::json_reader
