#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace talvora {

// Bytes [begin, end) of a UTF-8 text.
struct TextRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const TextRange&) const = default;
};

// Where the search finds `query` in `text`: both lower-cased as the search does it, each
// occurrence looked for after the end of the one before. The ranges are of `text`'s own bytes,
// widened to whole characters where lower-casing made one character several (U+0130), in order
// and never overlapping or touching. None for an empty query.
std::vector<TextRange> matchRanges(std::string_view text, std::string_view query);

}  // namespace talvora
