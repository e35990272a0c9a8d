#include "domain/search/match_ranges.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <string>

#include "domain/search/unicode_lower_case.h"

namespace talvora {
namespace {

// The text lower-cased one character at a time, and for each of its bytes the character of
// `text` it came from.
struct Folded {
    std::string bytes;
    std::vector<std::uint32_t> from;  // start of the source character
    std::vector<std::uint32_t> to;    // its end
};

Folded foldByCharacter(std::string_view text) {
    Folded folded;
    folded.bytes.reserve(text.size() + text.size() / 4);
    folded.from.reserve(text.size());
    folded.to.reserve(text.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t at = 0;
    while (at < length) {
        const std::int32_t start = at;
        if (bytes[at] < 0x80) {
            const char c = text[static_cast<std::size_t>(at++)];
            folded.bytes.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        } else {
            UChar32 ignored = 0;
            U8_NEXT(bytes, at, length, ignored);
            appendUnicodeLowerCase(folded.bytes, text.substr(static_cast<std::size_t>(start),
                                                             static_cast<std::size_t>(at - start)));
        }
        folded.from.resize(folded.bytes.size(), static_cast<std::uint32_t>(start));
        folded.to.resize(folded.bytes.size(), static_cast<std::uint32_t>(at));
    }
    return folded;
}

}  // namespace

std::vector<TextRange> matchRanges(std::string_view text, std::string_view query) {
    std::vector<TextRange> ranges;
    const std::string needle = toUnicodeLowerCase(query);
    if (needle.empty() || text.empty()) return ranges;
    Folded folded = foldByCharacter(text);
    // The search lower-cases the text whole, where a capital sigma at the end of a word becomes
    // a final sigma: the same length, so the whole form lines up with the map built above.
    std::string whole = toUnicodeLowerCase(text);
    if (whole.size() == folded.bytes.size()) folded.bytes = std::move(whole);

    for (std::size_t at = folded.bytes.find(needle); at != std::string::npos;
         at = folded.bytes.find(needle, at + needle.size())) {
        const TextRange range{folded.from[at], folded.to[at + needle.size() - 1]};
        if (!ranges.empty() && range.begin <= ranges.back().end) {
            ranges.back().end = std::max(ranges.back().end, range.end);
        } else {
            ranges.push_back(range);
        }
    }
    return ranges;
}

}  // namespace talvora
