#include "domain/search/unicode_lower_case.h"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <cstdint>

namespace talvora {
namespace {

// UTF-8 of a lower-case form: at most four bytes.
struct Encoded {
    std::uint8_t bytes[4];
    std::uint8_t length;
};

Encoded encode(UChar32 codePoint) {
    Encoded encoded{};
    std::int32_t written = 0;
    U8_APPEND_UNSAFE(encoded.bytes, written, codePoint);
    encoded.length = static_cast<std::uint8_t>(written);
    return encoded;
}

// Lower-case forms of U+0080..U+07FF (two UTF-8 bytes: Latin-1, Latin Extended, Greek, Cyrillic
// and more), asked of ICU once, so that most non-ASCII text costs a table look-up.
const std::array<Encoded, 0x800>& twoByteLowerCase() {
    static const auto table = [] {
        std::array<Encoded, 0x800> lowered{};
        for (UChar32 c = 0; c < 0x800; ++c)
            lowered[static_cast<std::size_t>(c)] = encode(u_tolower(c));
        return lowered;
    }();
    return table;
}

// The two code points whose full lower case differs from the simple one in the root locale:
// U+0130 (to "i" with a combining dot above) and U+03A3 (to final sigma at the end of a word).
bool needsFullMapping(UChar32 codePoint) { return codePoint == 0x130 || codePoint == 0x3A3; }

// The code point of a well-formed two-byte sequence at `offset`, else -1.
UChar32 twoByteCodePoint(std::string_view text, std::size_t offset) {
    const auto lead = static_cast<std::uint8_t>(text[offset]);
    if (lead < 0xC2 || lead >= 0xE0 || offset + 1 >= text.size()) return -1;
    const auto next = static_cast<std::uint8_t>(text[offset + 1]);
    if ((next & 0xC0) != 0x80) return -1;
    return static_cast<UChar32>(((lead & 0x1F) << 6) | (next & 0x3F));
}

// ICU's full, context-aware lower-casing in the root locale, straight on UTF-8; ill-formed bytes
// pass through unchanged.
void appendFullLowerCase(std::string& out, std::string_view text) {
    static UCaseMap* const rootLocale = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCaseMap* map = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
        return U_SUCCESS(status) ? map : nullptr;
    }();
    const std::size_t start = out.size();
    // Lower case grows UTF-8 by at most a half (U+0130: two bytes to three).
    out.resize(start + text.size() + text.size() / 2 + 4);
    UErrorCode status = U_ZERO_ERROR;
    const std::int32_t written =
        rootLocale == nullptr
            ? -1
            : ucasemap_utf8ToLower(rootLocale, out.data() + start,
                                   static_cast<std::int32_t>(out.size() - start), text.data(),
                                   static_cast<std::int32_t>(text.size()), &status);
    if (written < 0 || U_FAILURE(status)) {
        out.resize(start);
        out.append(text);  // not expected; the text unchanged beats a half-lowered one
        return;
    }
    out.resize(start + static_cast<std::size_t>(written));
}

}  // namespace

std::string toUnicodeLowerCase(std::string_view text) {
    std::string lowered;
    appendUnicodeLowerCase(lowered, text);
    return lowered;
}

LowerCaseStep lowerCaseStep(std::string_view text, std::size_t offset) {
    LowerCaseStep step;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    auto at = static_cast<std::int32_t>(offset);
    const std::uint8_t lead = bytes[at];
    const auto take = [&](const std::uint8_t* from, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) step.lowered[i] = from[i];
        step.loweredLength = count;
    };
    if (lead < 0x80) {
        // ASCII, by far the most common, without a trip through ICU.
        step.length = 1;
        step.lowered[0] =
            lead >= 'A' && lead <= 'Z' ? static_cast<std::uint8_t>(lead + ('a' - 'A')) : lead;
        step.loweredLength = 1;
        return step;
    }
    if (const UChar32 codePoint = twoByteCodePoint(text, offset); codePoint >= 0) {
        step.length = 2;
        if (needsFullMapping(codePoint)) {
            step.contextual = true;
            return step;
        }
        const auto& encoded = twoByteLowerCase()[static_cast<std::size_t>(codePoint)];
        take(encoded.bytes, encoded.length);
        return step;
    }
    const std::int32_t first = at;
    UChar32 codePoint = 0;
    U8_NEXT(bytes, at, length, codePoint);
    step.length = static_cast<std::size_t>(at - first);
    if (codePoint < 0) {
        // Not UTF-8: the bytes stay as they are (at most four of them).
        take(bytes + first, step.length);
        return step;
    }
    const auto encoded = encode(u_tolower(codePoint));
    take(encoded.bytes, encoded.length);
    return step;
}

void appendUnicodeLowerCase(std::string& out, std::string_view text) {
    // Encoded into a small buffer that is appended when full: no zero-filling of the output.
    std::uint8_t buffer[1024];
    constexpr std::size_t room = sizeof buffer - 4;
    std::size_t used = 0;
    const auto flush = [&] {
        out.append(reinterpret_cast<const char*>(buffer), used);
        used = 0;
    };
    const std::size_t start = out.size();
    const auto& table = twoByteLowerCase();
    std::size_t offset = 0;
    while (offset < text.size()) {
        if (used > room) flush();
        const auto lead = static_cast<std::uint8_t>(text[offset]);
        if (lead < 0x80) {
            buffer[used++] =
                lead >= 'A' && lead <= 'Z' ? static_cast<std::uint8_t>(lead + ('a' - 'A')) : lead;
            ++offset;
            continue;
        }
        // Two bytes (Latin-1, Greek, Cyrillic and more): a table look-up, in place.
        if (const UChar32 codePoint = twoByteCodePoint(text, offset);
            codePoint >= 0 && !needsFullMapping(codePoint)) {
            const auto& encoded = table[static_cast<std::size_t>(codePoint)];
            for (std::size_t i = 0; i < encoded.length; ++i) buffer[used++] = encoded.bytes[i];
            offset += 2;
            continue;
        }
        const LowerCaseStep step = lowerCaseStep(text, offset);
        if (step.contextual) {
            out.resize(start);
            appendFullLowerCase(out, text);
            return;
        }
        for (std::size_t i = 0; i < step.loweredLength; ++i) buffer[used++] = step.lowered[i];
        offset += step.length;
    }
    flush();
}

}  // namespace talvora
