#pragma once

#include <string>
#include <string_view>

namespace talvora {

// The locale-independent Unicode lower-case form of UTF-8 text, mapped code point by code point
// (the simple case mapping: "PRICE" -> "price", "ПРИВЕТ" -> "привет"). Bytes that are not valid
// UTF-8 are kept as they are, so any input maps the same way every time.
std::string toUnicodeLowerCase(std::string_view text);
// The same form, appended to `out`.
void appendUnicodeLowerCase(std::string& out, std::string_view text);

}  // namespace talvora
