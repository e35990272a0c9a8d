#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "domain/common/json_field_error.h"

namespace talvora::test {

// The field a reader names when it rejects the input, or "<read>" when it accepts it.
template <typename Read>
std::string rejectedField(Read read, const std::string& text) {
    try {
        read(nlohmann::json::parse(text));
    } catch (const JsonFieldError& error) {
        return error.field();
    }
    return "<read>";
}

// Written JSON read back through the plain json type that the readers take.
inline nlohmann::json reparsed(const nlohmann::ordered_json& written) {
    return nlohmann::json::parse(written.dump());
}

}  // namespace talvora::test
