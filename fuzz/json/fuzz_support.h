#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "domain/common/json_field_error.h"

namespace talvora::fuzz {

// The first byte picks the reader, the rest is the JSON text; nullptr when the text is no JSON.
struct Input {
    std::uint8_t selector = 0;
    nlohmann::json json;
    bool valid = false;
};

inline Input split(const std::uint8_t* data, std::size_t size) {
    Input input;
    if (size == 0) return input;
    input.selector = data[0];
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    input.json = nlohmann::json::parse(text, nullptr, false);
    input.valid = !input.json.is_discarded();
    return input;
}

// Reads, writes, reads again: the second record must equal the first. A reader may reject the
// input only with JsonFieldError; anything else escapes and libFuzzer reports it.
template <typename Record>
void roundTrip(const nlohmann::json& json) {
    try {
        const Record first = Record::fromJson(json);
        const Record second = Record::fromJson(nlohmann::json::parse(first.toJson().dump()));
        if (!(first == second) || first.hash() != second.hash()) std::abort();
        (void)first.toString();
    } catch (const JsonFieldError&) {
    }
}

}  // namespace talvora::fuzz
