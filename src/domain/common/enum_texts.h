#pragma once

#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace talvora::enum_texts {

// One value of an enumeration with its declared name and its JSON text.
template <typename E>
struct Entry {
    E value;
    const char* name;
    const char* jsonText;
};

template <typename E, std::size_t N>
const Entry<E>& entryOf(const std::array<Entry<E>, N>& table, E value) {
    for (const auto& entry : table)
        if (entry.value == value) return entry;
    return table.back();
}

// The value whose JSON text equals a text value; nothing for other texts and other kinds.
template <typename E, std::size_t N>
std::optional<E> fromJson(const std::array<Entry<E>, N>& table, const nlohmann::json& value) {
    if (!value.is_string()) return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    for (const auto& entry : table)
        if (text == entry.jsonText) return entry.value;
    return std::nullopt;
}

template <typename E, std::size_t N>
std::string supportedTexts(const std::array<Entry<E>, N>& table) {
    std::string joined;
    for (const auto& entry : table) {
        if (!joined.empty()) joined += ", ";
        joined += entry.jsonText;
    }
    return joined;
}

template <typename E, std::size_t N>
std::string textForm(std::string_view enumName, const std::array<Entry<E>, N>& table, E value) {
    std::string text(enumName);
    text += '.';
    text += entryOf(table, value).name;
    return text;
}

}  // namespace talvora::enum_texts
