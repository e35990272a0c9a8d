#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

    static constexpr std::size_t npos = std::string_view::npos;

private:
    std::string _needle;
    std::size_t _rare1 = 0;
    std::size_t _rare2 = 0;
};

}  // namespace talvora
