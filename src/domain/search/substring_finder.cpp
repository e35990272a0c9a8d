/*
 * Locates a needle by testing two of its bytes first and comparing in full only where both fit.
 * The constructor picks the two offsets from the byte counts, and find and findPieces hand them,
 * for needles of two bytes or more, to the widest scan the build and the CPU allow. Each vector
 * scan stops where a full step no longer fits and passes the remaining positions to a narrower
 * one, down to scalarFind, so no load runs past the text. The scans subtract the needle size from
 * the text size unchecked, so both entry points first turn away a needle longer than the text.
 */
#include "domain/search/substring_finder.h"

#include <cstring>
#include <utility>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// The vector code needs the target attributes and builtins of GCC or Clang; without this macro
// every scan is scalarFind or memchr.
#define TALVORA_SIMD_X86 1
#endif

namespace talvora {
namespace {

// Borrows the finder's needle, so it must not outlive the call that made it. The two offsets
// differ for needles of two bytes or more, and either may be the larger.
struct Pair {
    const char* needle;
    std::size_t size;
    std::size_t rare1;
    std::size_t rare2;
};

// Call only where both filter bytes already matched, since a two-byte needle is accepted without a
// look at the text, and where pair.size bytes remain, since memcmp may read them all.
bool matchesAt(const char* text, const Pair& pair) {
    // Two bytes are both filter bytes: a candidate is a hit.
    return pair.size == 2 || std::memcmp(text, pair.needle, pair.size) == 0;
}

// How many pieces ahead a hit fetches the start of: with dense hits the scan jumps from piece
// to piece, and the memory's own prefetching does not follow jumps.
constexpr std::size_t kPiecesAhead = 4;

void prefetchPiece(const char* text, std::span<const std::size_t> ends, std::size_t next) {
    if (next + kPiecesAhead < ends.size()) {
        // Piece p starts at ends[p - 1]: with next = 1 this is ends[4], the start of piece 5. The
        // second prefetch may point past the text, which is harmless because a prefetch does not
        // fault.
        const char* start = text + ends[next + kPiecesAhead - 1];
        __builtin_prefetch(start);
        __builtin_prefetch(start + 64);
    }
}

// The positions [from, end) one by one; end is at most size - needle + 1.
std::size_t scalarFind(const char* text, std::size_t from, std::size_t end, const Pair& pair) {
    const char b1 = pair.needle[pair.rare1];
    const char b2 = pair.needle[pair.rare2];
    for (std::size_t i = from; i < end; ++i)
        if (text[i + pair.rare1] == b1 && text[i + pair.rare2] == b2 && matchesAt(text + i, pair))
            return i;
    return SubstringFinder::npos;
}

#ifdef TALVORA_SIMD_X86

std::size_t sse2Find(const char* text, std::size_t size, std::size_t from, const Pair& pair) {
    const std::size_t last = size - pair.size + 1;  // positions [0, last) can hold the needle
    const std::size_t reach = pair.rare1 > pair.rare2 ? pair.rare1 : pair.rare2;
    const __m128i b1 = _mm_set1_epi8(pair.needle[pair.rare1]);
    const __m128i b2 = _mm_set1_epi8(pair.needle[pair.rare2]);
    std::size_t i = from;
    // With 40 bytes of text, a needle of 5 and filter offsets 0 and 4, last is 36: rounds run at 0
    // and 16, and scalarFind takes positions 32 to 35.
    for (; i + 16 <= last && i + reach + 16 <= size; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + pair.rare1));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + pair.rare2));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, b1), _mm_cmpeq_epi8(b, b2))));
        while (mask != 0) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
            if (matchesAt(text + at, pair)) return at;
            mask &= mask - 1;
        }
    }
    return scalarFind(text, i, last, pair);
}

// Bit i set when position at + i holds both rare bytes at their offsets.
__attribute__((target("avx2"))) inline std::uint32_t avx2Candidates(const char* text,
                                                                    std::size_t at,
                                                                    const Pair& pair, __m256i b1,
                                                                    __m256i b2) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + pair.rare1));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + at + pair.rare2));
    // The unsigned cast matters: movemask gives an int, and a set bit 31 would otherwise spread
    // into the upper half when widened to 64 bits.
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, b1), _mm256_cmpeq_epi8(b, b2))));
}

std::size_t verifyCandidates(const char* text, std::size_t at, std::uint64_t mask,
                             const Pair& pair) {
    // Lowest bit first, so the leftmost hit wins: bits 2 and 4 with at = 64 try 66, then 68. A
    // zero mask falls straight through to npos.
    while (mask != 0) {
        const std::size_t candidate = at + static_cast<std::size_t>(__builtin_ctzll(mask));
        if (matchesAt(text + candidate, pair)) return candidate;
        mask &= mask - 1;
    }
    return SubstringFinder::npos;
}

// The first hit at or after `i` among positions whose 64-byte round fits; `i` is left where
// the rounds stopped when there is none.
__attribute__((target("avx2"), always_inline)) inline std::size_t avx2Rounds(
    const char* text, std::size_t size, std::size_t& i, const Pair& pair, __m256i b1, __m256i b2) {
    const std::size_t last = size - pair.size + 1;
    const std::size_t reach = pair.rare1 > pair.rare2 ? pair.rare1 : pair.rare2;
    // Two blocks per round: one test of both masks in the common case of no candidate.
    for (; i + 64 <= last && i + reach + 64 <= size; i += 64) {
        const std::uint64_t mask =
            avx2Candidates(text, i, pair, b1, b2) |
            (static_cast<std::uint64_t>(avx2Candidates(text, i + 32, pair, b1, b2)) << 32);
        if (mask != 0) {
            const std::size_t found = verifyCandidates(text, i, mask, pair);
            if (found != SubstringFinder::npos) return found;
        }
    }
    return SubstringFinder::npos;
}

__attribute__((target("avx2"))) std::size_t avx2Find(const char* text, std::size_t size,
                                                     std::size_t from, const Pair& pair) {
    const std::size_t last = size - pair.size + 1;
    const std::size_t reach = pair.rare1 > pair.rare2 ? pair.rare1 : pair.rare2;
    const __m256i b1 = _mm256_set1_epi8(pair.needle[pair.rare1]);
    const __m256i b2 = _mm256_set1_epi8(pair.needle[pair.rare2]);
    std::size_t i = from;
    if (const std::size_t found = avx2Rounds(text, size, i, pair, b1, b2);
        found != SubstringFinder::npos)
        return found;
    // At most one 32-position step is left after the rounds; i carries on from where they stopped,
    // so no position is skipped or tested twice.
    for (; i + 32 <= last && i + reach + 32 <= size; i += 32) {
        const std::size_t found =
            verifyCandidates(text, i, avx2Candidates(text, i, pair, b1, b2), pair);
        if (found != SubstringFinder::npos) return found;
    }
    return sse2Find(text, size, i, pair);
}

// findPieces in one function: no call and no setup per hit.
__attribute__((target("avx2"))) void avx2FindPieces(const char* text, std::size_t size,
                                                    const Pair& pair,
                                                    std::span<const std::size_t> ends,
                                                    std::size_t firstIndex,
                                                    std::vector<std::size_t>& found) {
    const __m256i b1 = _mm256_set1_epi8(pair.needle[pair.rare1]);
    const __m256i b2 = _mm256_set1_epi8(pair.needle[pair.rare2]);
    std::size_t i = 0;
    std::size_t item = 0;
    while (item < ends.size()) {
        std::size_t hit = avx2Rounds(text, size, i, pair, b1, b2);
        if (hit == SubstringFinder::npos) {
            // Fewer than 64 positions remain from i, so the narrower scans finish the text; a miss
            // here means no later piece can match either.
            hit = avx2Find(text, size, i, pair);
            if (hit == SubstringFinder::npos) return;
        }
        while (ends[item] <= hit) ++item;
        // With ends {5, 9, 14}, a hit at 6 passes end 5 and stops at 9: piece 1 is reported and
        // the scan resumes at 9. The last end lies beyond any hit, which is what stops the loop
        // above.
        found.push_back(firstIndex + item);
        i = ends[item];
        ++item;
        prefetchPiece(text, ends, item);
    }
}

// Must be asked before entering any AVX2 function, as those instructions fault on a CPU without
// them. SSE2 needs no such test, being part of every x86-64 CPU.
bool hasAvx2() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

#endif

}  // namespace

SubstringFinder::SubstringFinder(std::string needle, const ByteCounts& counts)
    : _needle(std::move(needle)) {
    const auto countOf = [&](std::size_t i) {
        return counts[static_cast<unsigned char>(_needle[i])];
    };
    // The strict comparison keeps the earliest offset among equally rare bytes.
    for (std::size_t i = 1; i < _needle.size(); ++i)
        if (countOf(i) < countOf(_rare1)) _rare1 = i;
    // The second filter byte: the rarest one at another offset, preferring another byte value.
    _rare2 = _rare1 == 0 ? _needle.size() - 1 : 0;
    // For "zze" with z counted 2 and e 90, the first offset is 0 and the second stays at 2:
    // another value beats a rarer repeat. A repeat is used only when the needle holds a single
    // value, as in "aaa".
    for (std::size_t i = 0; i < _needle.size(); ++i) {
        if (i == _rare1) continue;
        const bool sameAsFirst = _needle[i] == _needle[_rare1];
        const bool bestIsSame = _needle[_rare2] == _needle[_rare1];
        if ((bestIsSame && !sameAsFirst) ||
            (sameAsFirst == bestIsSame && countOf(i) < countOf(_rare2)))
            _rare2 = i;
    }
}

std::size_t SubstringFinder::find(std::string_view text, std::size_t from) const {
    // The size test comes first because the subtraction would wrap for a needle longer than the
    // text. With 10 bytes and a needle of 4, the last valid start is 6.
    if (_needle.size() > text.size() || from > text.size() - _needle.size()) return npos;
    if (_needle.size() == 1) {
        const void* hit = std::memchr(text.data() + from, _needle[0], text.size() - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : npos;
    }
    const Pair pair{_needle.data(), _needle.size(), _rare1, _rare2};
#ifdef TALVORA_SIMD_X86
    if (hasAvx2()) return avx2Find(text.data(), text.size(), from, pair);
    return sse2Find(text.data(), text.size(), from, pair);
#else
    return scalarFind(text.data(), from, text.size() - _needle.size() + 1, pair);
#endif
}

void SubstringFinder::findPieces(std::string_view text, std::span<const std::size_t> ends,
                                 std::size_t firstIndex, std::vector<std::size_t>& found) const {
    if (_needle.size() > text.size()) return;
#ifdef TALVORA_SIMD_X86
    // One-byte needles have no second filter byte, so they take the loop below, where find uses
    // memchr.
    if (_needle.size() > 1 && hasAvx2()) {
        const Pair pair{_needle.data(), _needle.size(), _rare1, _rare2};
        avx2FindPieces(text.data(), text.size(), pair, ends, firstIndex, found);
        return;
    }
#endif
    std::size_t position = 0;
    std::size_t item = 0;
    while (item < ends.size()) {
        const std::size_t hit = find(text, position);
        if (hit == npos) return;
        while (ends[item] <= hit) ++item;
        found.push_back(firstIndex + item);
        // Skipping the rest of the matched piece is what keeps it from being reported twice.
        position = ends[item];
        ++item;
    }
}

}  // namespace talvora
