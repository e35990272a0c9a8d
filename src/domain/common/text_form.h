/*
 * Turns values into readable text by appending to one string. The append overloads cover text,
 * flags, numbers, records, enumerations, lists and optionals, and the container ones call append
 * again for what they hold, so nested values work. Builder drives them: its constructor opens the
 * parenthesis, field() adds one labelled value, and str() closes the text and ends the builder's
 * use.
 */
#pragma once

// The diagnostic text of a record: "Name(field: value, field: value)", absent as "null" and
// lists as "[a, b]".

#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "domain/common/immutable_list.h"

namespace talvora::text_form {

inline void append(std::string& out, std::string_view text) { out += text; }
inline void append(std::string& out, const std::string& text) { out += text; }
// Without this overload a C string would convert to bool ahead of string_view and print as "true".
inline void append(std::string& out, const char* text) { out += text; }
inline void append(std::string& out, bool flag) { out += flag ? "true" : "false"; }

template <typename T>
requires(std::integral<T> && !std::same_as<T, bool> &&
         !std::same_as<T, char>) void append(std::string& out, T number) {
    out += std::to_string(number);
}

inline void append(std::string& out, double number) {
    char buffer[32];
    // The shortest text that reads back as the same double takes at most 24 characters, so the
    // buffer is large enough.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out += text;
    // Reals keep their kind in the text: 1.0 rather than 1.
    if (text.find_first_of(".einf") == std::string_view::npos) out += ".0";
}

template <typename T>
requires requires(const T& record) { record.toString(); }
void append(std::string& out, const T& record) { out += record.toString(); }

template <typename T>
requires std::is_enum_v<T>
void append(std::string& out, T value) {
    out += toString(value);  // found next to the enumeration
}

// Declared ahead of the list overloads so that a list of optionals finds it; argument-dependent
// lookup does not search this namespace for standard types.
template <typename T>
void append(std::string& out, const std::optional<T>& maybe);

template <typename T>
void append(std::string& out, const ImmutableList<T>& items) {
    out += '[';
    bool first = true;
    for (const auto& item : items) {
        if (!first) out += ", ";
        first = false;
        append(out, item);
    }
    out += ']';
}

template <typename T>
void append(std::string& out, const std::vector<T>& items) {
    out += '[';
    bool first = true;
    for (const auto& item : items) {
        if (!first) out += ", ";
        first = false;
        append(out, item);
    }
    out += ']';
}

template <typename T>
void append(std::string& out, const std::optional<T>& maybe) {
    if (maybe) {
        append(out, *maybe);
    } else {
        out += "null";
    }
}

class Builder {
public:
    explicit Builder(std::string_view recordName) : _text(recordName) { _text += '('; }

    template <typename V>
    Builder& field(std::string_view name, const V& value) {
        // The count is tested before it grows, so only later fields get a comma: id 5 and then
        // name A give "Parent(id: 5, name: A)".
        if (_fields++ > 0) _text += ", ";
        _text += name;
        _text += ": ";
        append(_text, value);
        return *this;
    }

    std::string str() {
        _text += ')';
        // The text is moved out rather than copied, so call str() once, after the last field.
        return std::move(_text);
    }

private:
    std::string _text;
    int _fields = 0;
};

}  // namespace talvora::text_form
