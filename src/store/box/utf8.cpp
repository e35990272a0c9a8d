/*
 * Checks text byte by byte without decoding or changing it: one function for UTF-8 form, one for
 * decimal digits. Neither keeps state, and empty text is valid UTF-8 but not a decimal.
 */
#include "store/box/utf8.h"

#include <cstdint>

namespace talvora::box {

bool isValidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        // Bounds for the second byte only, narrowed for certain leads. ED A0 80 fails because A0
        // exceeds 9F, while E2 82 AC passes with the full range.
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;   // overlong
            if (lead == 0xED) high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;   // overlong
            if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
        } else {
            return false;
        }
        // Ensures the whole sequence lies inside the text before later bytes are read; i is below
        // size, so the subtraction cannot wrap.
        if (size - i < length) return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high) return false;
        for (std::size_t k = 2; k < length; ++k) {
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) return false;
        }
        i += length;
    }
    return true;
}

bool isDecimal(std::string_view text) {
    const std::size_t start = (!text.empty() && text[0] == '-') ? 1 : 0;
    // Rejects both "" and a lone "-". Leading zeros pass, as in "-007"; a plus sign does not.
    if (start == text.size()) return false;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

}  // namespace talvora::box
