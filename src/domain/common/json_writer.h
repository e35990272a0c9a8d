#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <type_traits>

#include "domain/common/immutable_list.h"

namespace talvora::json_writer {

// Written JSON keeps the members in the order of each record's table.
using Json = nlohmann::ordered_json;

template <typename T>
Json value(const T& plain) {
    if constexpr (requires { plain.toJson(); }) {
        return plain.toJson();
    } else if constexpr (std::is_enum_v<T>) {
        return toJsonText(plain);  // found next to the enumeration
    } else {
        return Json(plain);
    }
}

template <typename T>
Json value(const ImmutableList<T>& items) {
    Json array = Json::array();
    for (const auto& item : items) array.push_back(value(item));
    return array;
}

template <typename T>
Json value(const std::optional<T>& maybe) {
    return maybe ? value(*maybe) : Json(nullptr);
}

}  // namespace talvora::json_writer
