/*
 * Checks which byte ranges of an original text are marked for a query when case is ignored.
 * Expected ranges are written as brackets inside the text, and unmark separates the two. Each case
 * is also held against a plain find over the lower-cased strings, so marking and searching cannot
 * drift apart.
 */
#include "domain/search/match_ranges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "domain/search/unicode_lower_case.h"

namespace talvora {
namespace {

// "a[bc]d" is the text "abcd" with "bc" expected to be marked.
struct Marked {
    std::string text;
    std::vector<TextRange> ranges;
};

// For "a[bc]d" the opening bracket comes when one byte has been copied and the closing one when
// three have, giving the range 1 to 3 with the end excluded. Brackets must come in pairs, opening
// first, because a closing one writes to the last range.
Marked unmark(const std::string& marked) {
    Marked out;
    for (const char c : marked) {
        if (c == '[') {
            out.ranges.push_back({out.text.size(), 0});
        } else if (c == ']') {
            out.ranges.back().end = out.text.size();
        } else {
            out.text.push_back(c);
        }
    }
    return out;
}

TEST(MatchRanges, MarksWhatTheSearchFindsInTheTextsOwnBytes) {
    const struct {
        const char* what;
        const char* query;
        std::string marked;
    } cases[] = {
        {"Latin, any case, each occurrence", "price", "[Price] list: [PRICE]s and [price]"},
        {"occurrences never overlap; touching ones are one mark", "aa", "[aaaa]a"},
        {"Cyrillic", "цена", "[Цена] и [ЦЕНА]"},
        {"a query at the very end", "end", "the [end]"},
        {"a query that is the whole text", "Whole", "[whole]"},
        {"accents as written: precomposed", "é", "caf[É] cafe\u0301"},
        {"accents as written: combining", "e\u0301", "caf\u00e9 caf[e\u0301]"},
        {"emoji", "🚀 go", "ready [🚀 GO]"},
        {"U+0130 grows when lower-cased: the whole character", "i", "[İ]stanbul, k[i]m"},
        {"a final sigma as the search folds it", "οδος", "[ΟΔΟΣ] και"},
        {"nothing found", "zebra", "no such animal"},
        {"an empty query marks nothing", "", "anything"},
    };
    for (const auto& c : cases) {
        const Marked expected = unmark(c.marked);
        EXPECT_EQ(matchRanges(expected.text, c.query), expected.ranges) << c.what;
        // Marked exactly when the search's own lower-casing finds the query.
        const bool found = !std::string(c.query).empty() &&
                           toUnicodeLowerCase(expected.text).find(toUnicodeLowerCase(c.query)) !=
                               std::string::npos;
        EXPECT_EQ(!expected.ranges.empty(), found) << c.what;
    }
}

TEST(MatchRanges, BytesThatAreNotUtf8StayInPlace) {
    const std::string text =
        "ab\xff\xfe"
        "CD";
    // The two invalid bytes keep positions 2 and 3, so "CD" covers 4 up to, but not including, 6.
    EXPECT_EQ(matchRanges(text, "cd"), (std::vector<TextRange>{{4, 6}}));
}

}  // namespace
}  // namespace talvora
