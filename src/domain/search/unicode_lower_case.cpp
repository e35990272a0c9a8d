#include "domain/search/unicode_lower_case.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>

namespace talvora {
namespace {

// Lower-case forms of U+0080..U+07FF (two UTF-8 bytes: Latin-1, Latin Extended, Greek, Cyrillic
// and more), asked of ICU once, so that most non-ASCII text costs a table look-up.
const std::array<UChar32, 0x800>& twoByteLowerCase() {
    static const auto table = [] {
        std::array<UChar32, 0x800> lowered{};
        for (UChar32 c = 0; c < 0x800; ++c) lowered[static_cast<std::size_t>(c)] = u_tolower(c);
        return lowered;
    }();
    return table;
}

void appendUtf8(std::string& out, UChar32 codePoint) {
    std::uint8_t encoded[U8_MAX_LENGTH];
    std::int32_t written = 0;
    U8_APPEND_UNSAFE(encoded, written, codePoint);
    out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(written));
}

}  // namespace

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
        if (lead >= 0xC2 && lead < 0xE0 && offset + 1 < length &&
            (bytes[offset + 1] & 0xC0) == 0x80) {
            const auto codePoint =
                static_cast<UChar32>(((lead & 0x1F) << 6) | (bytes[offset + 1] & 0x3F));
            appendUtf8(lowered, twoByteLowerCase()[static_cast<std::size_t>(codePoint)]);
            offset += 2;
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
        appendUtf8(lowered, u_tolower(codePoint));
    }
    return lowered;
}

}  // namespace talvora
