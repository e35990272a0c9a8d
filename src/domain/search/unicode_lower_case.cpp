#include "domain/search/unicode_lower_case.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace talvora {

std::string toUnicodeLowerCase(std::string_view text) {
    std::string lowered;
    lowered.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        const std::uint8_t lead = bytes[offset];
        if (lead < 0x80) {
            // ASCII, by far the most common, without a trip through ICU.
            lowered += static_cast<char>(lead >= 'A' && lead <= 'Z' ? lead + ('a' - 'A') : lead);
            ++offset;
            continue;
        }
        const std::int32_t start = offset;
        UChar32 codePoint = 0;
        U8_NEXT(bytes, offset, length, codePoint);
        if (codePoint < 0) {
            lowered.append(text.substr(static_cast<std::size_t>(start),
                                       static_cast<std::size_t>(offset - start)));
            continue;
        }
        std::uint8_t encoded[U8_MAX_LENGTH];
        std::int32_t written = 0;
        U8_APPEND_UNSAFE(encoded, written, u_tolower(codePoint));
        lowered.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(written));
    }
    return lowered;
}

}  // namespace talvora
