#pragma once

#include <string>
#include <string_view>

namespace talvora {

// The locale-independent full Unicode lower-case form of UTF-8 text ("PRICE" -> "price",
// "ПРИВЕТ" -> "привет", "ΟΔΟΣ" -> "οδος" with a final sigma, "İ" -> "i" and a combining dot
// above). Bytes that are not valid UTF-8 are kept as they are, so any input maps the same way
// every time.
std::string toUnicodeLowerCase(std::string_view text);
// The same form, appended to `out`.
void appendUnicodeLowerCase(std::string& out, std::string_view text);

}  // namespace talvora
