#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvora {

// Finds a byte string in long text. Candidates are positions where the needle's two rarest
// bytes (by the text's own byte frequencies) both sit at their offsets; 16 or 32 positions are
// tested at once with SSE2 or AVX2, and only candidates are compared in full.
class SubstringFinder {
public:
    using ByteCounts = std::array<std::uint64_t, 256>;

    // The needle must not be empty.
    SubstringFinder(std::string needle, const ByteCounts& counts);

    // Offset of the first occurrence at or after `from`, or npos.
    std::size_t find(std::string_view text, std::size_t from) const;

    // Appends `firstIndex + i` for every piece i of `text` that holds the needle, in order.
    // Piece i ends just before ends[i], and the last end is text.size(). An occurrence that
    // spans two pieces counts for the first. After a hit the scan goes on at the next piece, so
    // where nearly every piece holds the needle no bytes are read twice.
    void findPieces(std::string_view text, std::span<const std::size_t> ends,
                    std::size_t firstIndex, std::vector<std::size_t>& found) const;

    static constexpr std::size_t npos = std::string_view::npos;

private:
    std::string _needle;
    std::size_t _rare1 = 0;
    std::size_t _rare2 = 0;
};

}  // namespace talvora
