#pragma once

#include <cstddef>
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

// One step of the lower-casing above: the character (or the ill-formed bytes, kept) that starts
// at `offset`, and its lower case. Context-free: `contextual` marks the two characters whose
// lower case depends on the text around them (U+0130 and U+03A3), for which whole-text
// lower-casing is the only faithful one and `lowered` is not filled in.
struct LowerCaseStep {
    std::size_t length = 0;
    unsigned char lowered[4]{};
    std::size_t loweredLength = 0;
    bool contextual = false;
};
LowerCaseStep lowerCaseStep(std::string_view text, std::size_t offset);

}  // namespace talvora
