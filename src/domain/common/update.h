#pragma once

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

namespace talvora {

// Marks an optional field to be cleared by a copy-with.
struct Absent {
    explicit constexpr Absent() = default;
};
inline constexpr Absent absent{};

// What a copy-with does to an optional field: keep it (the default), set it, or clear it.
//   item.copyWith({.parentId = 5})        sets
//   item.copyWith({.parentId = absent})   clears
//   item.copyWith({})                     keeps
// An std::optional<T> sets the field when it holds a value and clears it otherwise.
template <typename T>
class Update {
public:
    Update() = default;
    Update(Absent) : _kind(Kind::clear) {}          // NOLINT(google-explicit-constructor)
    Update(std::nullopt_t) : _kind(Kind::clear) {}  // NOLINT(google-explicit-constructor)
    Update(std::optional<T> value)                  // NOLINT(google-explicit-constructor)
        : _kind(value ? Kind::set : Kind::clear), _value(std::move(value)) {}

    template <typename U>  // never Update itself: copies and moves stay the implicit ones
    requires(std::constructible_from<T, U> && !std::same_as<std::remove_cvref_t<U>, Absent> &&
             !std::same_as<std::remove_cvref_t<U>, std::nullopt_t> &&
             !std::same_as<std::remove_cvref_t<U>, std::optional<T>> &&
             !std::same_as<std::remove_cvref_t<U>, Update>)
        Update(U&& value)  // NOLINT(google-explicit-constructor,bugprone-forwarding-reference-overload)
        : _kind(Kind::set), _value(T(std::forward<U>(value))) {}

    bool keeps() const { return _kind == Kind::keep; }

    std::optional<T> applyTo(const std::optional<T>& current) const& {
        return _kind == Kind::keep ? current : _value;
    }
    std::optional<T> applyTo(const std::optional<T>& current) && {
        return _kind == Kind::keep ? current : std::move(_value);
    }

private:
    enum class Kind { keep, set, clear };
    Kind _kind = Kind::keep;
    std::optional<T> _value;
};

}  // namespace talvora
