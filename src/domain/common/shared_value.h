#pragma once

#include <memory>
#include <utility>

namespace talvora {

// An immutable value held once and shared by every copy of the records that carry it, so that
// copying a record (copy-with, the tree, search results) does not copy its long texts.
// Compares by value.
template <typename T>
class SharedValue {
public:
    SharedValue() : _value(empty()) {}
    // Empty values (absent, "") share one instance and cost no allocation.
    explicit SharedValue(T value)
        : _value(isEmpty(value) ? empty() : std::make_shared<const T>(std::move(value))) {}

    const T& get() const { return *_value; }

    friend bool operator==(const SharedValue& a, const SharedValue& b) {
        return a._value == b._value || *a._value == *b._value;
    }

private:
    static bool isEmpty(const T& value) {
        // An optional is asked directly: comparing it with an empty one made of a record
        // misleads the compiler's uninitialized-value warning.
        if constexpr (requires { value.has_value(); }) return !value.has_value();
        else return value == T{};
    }

    static const std::shared_ptr<const T>& empty() {
        static const auto value = std::make_shared<const T>();
        return value;
    }

    std::shared_ptr<const T> _value;
};

}  // namespace talvora
