/*
 * Looks up members of JSON objects and converts them with strict kind checks. Most readers go
 * through present(), which folds absent and null into nullptr; the opt readers turn that into an
 * empty optional and the required ones into an error. The as functions take a value already found
 * and raise when its kind does not fit.
 */
#include "domain/common/json_reader.h"

#include <cmath>
#include <limits>

namespace talvora::json_reader {

std::string kindName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::string:
            return "text";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a real number";
        case Json::value_t::binary:
            return "binary data";
        case Json::value_t::discarded:
            break;
    }
    return "an invalid value";
}

// The error carries an empty field because the key is not known here; nested() or list() adds it
// through within().
void requireObject(const Json& value, const char* record) {
    if (!value.is_object())
        throw JsonFieldError("",
                             std::string(record) + ": expected an object, got " + kindName(value));
}

// The pointer leads into the object itself, so it must not outlive the object or a change to it.
const Json* present(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::int64_t asInt(const Json& value, const char* key) {
    // This test must come first, since is_number_integer() is also true for unsigned values.
    // Without it 9223372036854775808 would skip the range check and come out negative.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw JsonFieldError(key, "integer out of the 64-bit signed range");
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    throw JsonFieldError(key, "expected an integer, got " + kindName(value));
}

std::string asText(const Json& value, const char* key) {
    if (!value.is_string()) throw JsonFieldError(key, "expected text, got " + kindName(value));
    return value.get<std::string>();
}

bool asBool(const Json& value, const char* key) {
    if (!value.is_boolean())
        throw JsonFieldError(key, "expected a boolean, got " + kindName(value));
    return value.get<bool>();
}

std::optional<std::int64_t> optInt(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    return asInt(*value, key);
}

std::optional<std::string> optText(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    return asText(*value, key);
}

std::optional<bool> optBool(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    return asBool(*value, key);
}

// Returns a reference into the object, under the same lifetime rule as present().
const Json& requiredMember(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value) throw JsonFieldError(key, "a value is required");
    return *value;
}

std::int64_t requiredInt(const Json& object, const char* key) {
    return asInt(requiredMember(object, key), key);
}

std::string requiredText(const Json& object, const char* key) {
    return asText(requiredMember(object, key), key);
}

bool requiredBool(const Json& object, const char* key) {
    return asBool(requiredMember(object, key), key);
}

// The number 3 gives nothing while 3.0 gives a value, and a wrong kind does not raise.
std::optional<double> optRealOnly(const Json& object, const char* key) {
    const Json* value = present(object, key);
    if (!value || !value->is_number_float()) return std::nullopt;
    return value->get<double>();
}

double requiredNumber(const Json& object, const char* key) {
    const auto& value = requiredMember(object, key);
    if (!value.is_number()) throw JsonFieldError(key, "expected a number, got " + kindName(value));
    // Integers beyond 2^53 in size may be rounded by the conversion to double.
    return value.get<double>();
}

std::optional<std::int64_t> optTruncatedInt(const Json& object, const char* key) {
    constexpr double twoTo63 = 9223372036854775808.0;
    const Json* value = present(object, key);
    if (!value) return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        // Out of range reads as absent here, where asInt would raise.
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) {
        const double truncated = std::trunc(value->get<double>());
        // The upper bound is strict because 2^63 is one past the largest signed value, while -2^63
        // itself fits. Writing the test negated also rejects NaN, for which both comparisons are
        // false. The cast below is undefined outside this range; -2.7 passes and gives -2.
        if (!(truncated >= -twoTo63 && truncated < twoTo63)) return std::nullopt;
        return static_cast<std::int64_t>(truncated);
    }
    return std::nullopt;
}

}  // namespace talvora::json_reader
