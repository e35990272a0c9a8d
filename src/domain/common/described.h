/*
 * Turns a record's field table into four operations: reading JSON, writing JSON, printing and
 * hashing. Each one visits the fields in table order through forEachField, and the types of the
 * rule, writer and projection select the branch at compile time. Reading fills a blank record
 * field by field, and the first exception abandons it. A new member takes part in all four once it
 * is in the table.
 */
#pragma once

// The JSON codec, text form and hash of a record, walked from its field table (field_table.h).

#include <concepts>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>

#include "domain/common/field_table.h"
#include "domain/common/hash_builder.h"
#include "domain/common/immutable_list.h"
#include "domain/common/json_reader.h"
#include "domain/common/json_writer.h"
#include "domain/common/text_form.h"

namespace talvora::fields {
namespace detail {

// A present, non-null JSON value as X: integers, texts and booleans strictly of their kind,
// records through their fromJson, lists element by element.
template <typename X>
X jsonValue(const json_reader::Json& value, const char* key) {
    using namespace json_reader;
    // The member type must match exactly: an int member, for instance, matches no branch and stops
    // the build at the static_assert.
    if constexpr (std::is_same_v<X, std::int64_t>) {
        return asInt(value, key);
    } else if constexpr (std::is_same_v<X, std::string>) {
        return asText(value, key);
    } else if constexpr (std::is_same_v<X, bool>) {
        return asBool(value, key);
    } else if constexpr (ListOf<X>::value) {
        using Element = typename ListOf<X>::Element;
        return list<Element>(value, key, &Element::fromJson);
    } else if constexpr (requires { X::fromJson(value); }) {
        return nested(value, key, &X::fromJson);
    } else {
        static_assert(kUnsupported<X>, "this kind of field reads through readWith or readPresent");
    }
}

// The rule decides what absent or null means before jsonValue sees the value, so jsonValue never
// has to handle null for the member itself.
template <typename F>
typename F::Value readJson(const F& field, const json_reader::Json& object) {
    using Value = typename F::Value;
    using Rule = typename F::RuleType;
    if constexpr (std::is_same_v<Rule, Required>) {
        return jsonValue<Value>(json_reader::requiredMember(object, field.name), field.name);
    } else if constexpr (std::is_same_v<Rule, Optional>) {
        const auto* value = json_reader::present(object, field.name);
        if (!value) return std::nullopt;
        return jsonValue<typename Value::value_type>(*value, field.name);
    } else if constexpr (kHasDefault<Rule>) {
        const auto* value = json_reader::present(object, field.name);
        if (!value) return Value(field.rule.value);
        return jsonValue<Value>(*value, field.name);
    } else if constexpr (kReadsWith<Rule>) {
        // This reader gets the whole object, not the member, so it does its own lookup and null
        // handling.
        return field.rule.read(object, field.name);
    } else if constexpr (kReadsPresent<Rule>) {
        const auto* value = json_reader::present(object, field.name);
        // The form that takes the key is preferred. Either way the pointer may be null, and the
        // reader must choose the value for that case.
        if constexpr (std::invocable<decltype(field.rule.read), decltype(value), const char*>) {
            return field.rule.read(value, field.name);
        } else {
            return field.rule.read(value);
        }
    }
}

// True only for orDefault fields, so omitDefault has no effect under other rules. The default is
// converted to the member's value type first, so a const char* default compares as a std::string.
template <typename F>
bool holdsDefault(const F& field, const typename F::Value& value) {
    if constexpr (kHasDefault<typename F::RuleType>) {
        return value == typename F::Value(field.rule.value);
    } else {
        return false;
    }
}

}  // namespace detail

template <Described T>
T fromJson(const nlohmann::json& json) {
    // Without this check a non-object would look like an object with no members, and a record
    // without required fields would read from it.
    json_reader::requireObject(json, T::describe().name);
    T record = Access::blank<T>();
    forEachField<T>([&](const auto& field) { field.set(record, detail::readJson(field, json)); });
    return record;
}

// Every field in table order, absent values as null.
template <Described T>
nlohmann::ordered_json toJson(const T& record) {
    // Starting from an explicit object makes a record whose fields are all omitted come out as {}
    // and not as null.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    forEachField<T>([&](const auto& field) {
        const auto& value = field.of(record);
        if (field.omitDefault && detail::holdsDefault(field, value)) return;
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field.write)>, Plain>) {
            json[field.name] = json_writer::value(value);
        } else {
            json[field.name] = field.write(value);
        }
    });
    return json;
}

template <Described T>
std::string toString(const T& record) {
    text_form::Builder text(T::describe().name);
    forEachField<T>([&](const auto& field) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(field.show)>, Plain>) {
            text.field(field.name, field.of(record));
        } else {
            text.field(field.name, field.show(field.of(record)));
        }
    });
    return text.str();
}

// Hashes the member values, not their text projections, so records that differ only in a hidden
// token print alike but normally hash differently.
template <Described T>
std::size_t hash(const T& record) {
    HashBuilder hash(T::describe().name);
    forEachField<T>([&](const auto& field) { hash.add(field.of(record)); });
    return hash.value();
}

}  // namespace talvora::fields
