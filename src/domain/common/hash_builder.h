/*
 * Folds a sequence of values into one hash, starting from the record's name. Each add() picks a
 * hashOf overload by the value's type and mixes the result into the running seed, so the order of
 * calls matters. Lists run through a builder of their own and enter the outer one as a single
 * value.
 */
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "domain/common/field_table.h"
#include "domain/common/immutable_list.h"

namespace talvora {

namespace fields {
// Declared here because described.h includes this header, so including it back would form a cycle.
template <Described T>
std::size_t hash(const T& record);  // described.h
}  // namespace fields

// Combines the record type with every field, lists element by element, so equal records hash
// alike and a reordered list (almost always) does not.
class HashBuilder {
public:
    explicit HashBuilder(std::string_view recordName)
        : _seed(std::hash<std::string_view>{}(recordName)) {}

    template <typename T>
    HashBuilder& add(const T& value) {
        mix(hashOf(value));
        return *this;
    }

    std::size_t value() const { return _seed; }

private:
    void mix(std::size_t hash) {
        // 64-bit variant of boost::hash_combine's mixing.
        _seed ^= hash + 0x9e3779b97f4a7c15ULL + (_seed << 12) + (_seed >> 4);
    }

    // The order of branches matters: a type's own hash() wins over its field table, and std::hash
    // is the last resort.
    template <typename T>
    static std::size_t hashOf(const T& value) {
        if constexpr (requires { value.hash(); }) {
            return value.hash();
        } else if constexpr (fields::Described<T>) {
            return fields::hash(value);
        } else if constexpr (requires { value.time_since_epoch().count(); }) {
            return std::hash<decltype(value.time_since_epoch().count())>{}(
                value.time_since_epoch().count());
        } else if constexpr (std::is_enum_v<T>) {
            return std::hash<std::underlying_type_t<T>>{}(
                static_cast<std::underlying_type_t<T>>(value));
        } else {
            return std::hash<T>{}(value);
        }
    }

    // Empty gives 0, while a held value whose hash is 0 gives 1, so the two stay apart.
    template <typename T>
    static std::size_t hashOf(const std::optional<T>& maybe) {
        return maybe ? hashOf(*maybe) * 31 + 1 : 0;
    }

    template <typename T>
    static std::size_t hashOf(const ImmutableList<T>& items) {
        HashBuilder inner("list");
        for (const auto& item : items) inner.add(item);
        return inner.add(items.size()).value();
    }

    // Uses the same seed and steps as ImmutableList, so equal contents hash alike in either
    // container. Keep both in step.
    template <typename T>
    static std::size_t hashOf(const std::vector<T>& items) {
        HashBuilder inner("list");
        for (const auto& item : items) inner.add(item);
        return inner.add(items.size()).value();
    }

    std::size_t _seed;
};

}  // namespace talvora
