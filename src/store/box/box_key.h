#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace talvora::box {

// A key of a box: an unsigned 32-bit integer or a text of at most 255 bytes of UTF-8. The
// variant's order is the box's order: integer keys first, ascending, then texts.
using BoxKey = std::variant<std::uint32_t, std::string>;

inline std::string describeKey(const BoxKey& key) {
    if (const auto* number = std::get_if<std::uint32_t>(&key)) return std::to_string(*number);
    return "\"" + std::get<std::string>(key) + "\"";
}

}  // namespace talvora::box
