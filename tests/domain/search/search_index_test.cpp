/*
 * Tests searching through quick responses, along with the lower-casing and the substring finder it
 * includes. Small hand-written cases fix what counts as a match and in which order results come.
 * Larger ones compare the fast code with something simple: std::string's find, ICU's own
 * lower-casing, or a scan of each response. The final test chains many changes, rebuilding the
 * index from its predecessor each time, and checks both the results and how many texts had to be
 * read anew.
 */
#include "domain/search/search_index.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>

#include "domain/search/substring_finder.h"
#include "domain/search/unicode_lower_case.h"

using namespace talvora;

namespace {

// The path is the same for each response, so a search that looked at it would show up as a match
// for "Sales" everywhere.
QuickResponseDetailedData response(std::int64_t id, const char* name,
                                   std::optional<std::string> text,
                                   std::optional<std::string> keywords = {}) {
    return QuickResponseDetailedData({.id = id,
                                      .name = name,
                                      .text = std::move(text),
                                      .keywords = std::move(keywords),
                                      .path = "Sales > Prices"});
}

// Keeps the order of the results, which the tests compare as well as the ids.
std::vector<std::int64_t> idsOf(const std::vector<QuickResponseDetailedData>& found) {
    std::vector<std::int64_t> ids;
    for (const auto& item : found) ids.push_back(item.id());
    return ids;
}

}  // namespace

TEST(SearchIndex, FindsLowerCaseSubstringsInTextThenNameInSequenceOrder) {
    using namespace std::string_literals;
    // The ids are deliberately not ascending, so {30, 10} can only come from the order of the
    // sequence, not from sorting by id. Response 20 has "price" in its keywords alone and must not
    // be found by it.
    const auto responses =
        std::make_shared<const std::vector<QuickResponseDetailedData>>(std::vector{
            response(30, "Greeting", "Our price list is attached."),
            response(10, "Price of delivery", std::nullopt),
            response(20, "Thanks", "thank you!", "price"),
            response(40, "Привет", "ДОБРЫЙ ДЕНЬ, чем помочь?"),
            response(50, "ab", "xy"),
            response(60, "Nothing", "nospace"),
            response(70, "İstanbul office", "Ünïcödé ΣΟΦΊΑ"),
            response(80, "Nul", "before\0after"s),
            response(90, "Greek", "ΟΔΟΣ ΣΟΦΙΑΣ."),
        });
    const SearchIndex index(responses);
    // The empty query finds all the responses. A single space leaves out 50, 60 and 80, whose
    // names and texts contain none. "σοφιασ" finds nothing because the stored word ends in a final
    // sigma.
    const struct {
        std::string query;
        std::vector<std::int64_t> ids;
    } cases[] = {
        {"PRICE", {30, 10}},
        {"price", {30, 10}},
        {"pRiCe LIST", {30}},
        {" ", {30, 10, 20, 40, 70, 90}},
        {"привет", {40}},
        {"добрый день", {40}},
        {"ПОМОЧЬ?", {40}},
        {"yab", {}},  // the end of one text and the next name do not join
        {"xy", {50}},
        {"Sales", {}},  // the path is not searched
        {"thank", {20}},
        // Full lower case: İ maps to i with a combining dot above, whatever the machine's locale.
        {"İSTANBUL", {70}},
        {"i\u0307stanbul", {70}},
        {"stanbul office", {70}},
        // A capital sigma ending a word lowers to final sigma, in the text and in the query.
        {"οδος σοφιας.", {90}},
        {"ΟΔΟΣ", {90}},
        {"σοφιας", {90}},
        {"σοφιασ", {}},
        {"ünïcödé σοφία", {70}},
        {"e\0a"s, {80}},
        {"t\0g"s, {}},
        {"", {30, 10, 20, 40, 50, 60, 70, 80, 90}},
        {"nothing at all", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(index.search(c.query)), c.ids) << "query '" << c.query << "'";
}

TEST(SearchIndex, WithoutResponsesFindsNothing) {
    // With no responses even the empty query, which otherwise matches all, gives an empty result.
    // A null pointer is accepted and counts as no responses.
    EXPECT_TRUE(SearchIndex().search("a").empty());
    EXPECT_TRUE(SearchIndex(nullptr).search("").empty());
    const auto none = std::make_shared<const std::vector<QuickResponseDetailedData>>();
    EXPECT_TRUE(SearchIndex(none).search("").empty());
}

TEST(SearchIndex, EveryMatchIsReportedOnceWithoutLimit) {
    std::vector<QuickResponseDetailedData> many;
    // Each response contains the query seven times, three in the name and four in the text, but
    // must be reported once.
    for (int i = 0; i < 5000; ++i) many.push_back(response(i, "a a a", "a a a a"));
    const SearchIndex index(
        std::make_shared<const std::vector<QuickResponseDetailedData>>(std::move(many)));
    const auto found = index.matchIndexes("a");
    ASSERT_EQ(found.size(), 5000u);
    // matchIndexes gives positions in the sequence, not ids, and in ascending order.
    for (std::size_t i = 0; i < found.size(); ++i) ASSERT_EQ(found[i], i);
}

TEST(UnicodeLowerCase, MapsCodePointsAndKeepsInvalidBytes) {
    using namespace std::string_literals;
    EXPECT_EQ(toUnicodeLowerCase("PRICE Price"), "price price");
    EXPECT_EQ(toUnicodeLowerCase("ПРИВЕТ Ёж"), "привет ёж");
    EXPECT_EQ(toUnicodeLowerCase("ÀÉÎÕÜ ÇÃ"), "àéîõü çã");
    // Bytes that do not form a character pass through unchanged, while the ASCII letters beside
    // them are still lowered. The 0xd0 at the end is the first half of a two-byte character whose
    // second half is not there.
    EXPECT_EQ(toUnicodeLowerCase("\xff\xfe"
                                 "AB\xd0"s),
              "\xff\xfe"
              "ab\xd0"s);
    EXPECT_EQ(toUnicodeLowerCase("🙂 OK"), "🙂 ok");
    // The full mapping keeps invalid bytes too.
    EXPECT_EQ(toUnicodeLowerCase("\xffΟΔΟΣ\xd0"s), "\xffοδος\xd0"s);
}

TEST(SubstringFinder, AgreesWithPlainFindAcrossBlockEdges) {
    std::mt19937 random(99);
    // The byte counts handed to the finder are filled with new random numbers in each round, so
    // the result is shown not to depend on them.
    SubstringFinder::ByteCounts counts{};
    for (int round = 0; round < 3000; ++round) {
        // A small alphabet makes near-misses and repeated bytes common.
        std::string text(random() % 200, 'a');
        // The alphabet is five single bytes, two of which (0xd0 0xb4) make a Cyrillic letter when
        // adjacent. The literal is split because a c straight after \xb4 would be taken as another
        // hex digit.
        for (auto& byte : text)
            byte = static_cast<char>(
                "ab\xd0\xb4"
                "c"[random() % 5]);
        std::string needle(1 + random() % 6, 'a');
        for (auto& byte : needle)
            byte = static_cast<char>(
                "ab\xd0\xb4"
                "c"[random() % 5]);
        for (auto& count : counts) count = random() % 50;
        const SubstringFinder finder(needle, counts);
        // The start may equal the length of the text; nothing can be found from there, and both
        // sides must then return npos.
        const std::size_t from = text.empty() ? 0 : random() % (text.size() + 1);
        ASSERT_EQ(finder.find(text, from), std::string_view(text).find(needle, from))
            << "text '" << text << "' needle '" << needle << "' from " << from;
    }
}

TEST(SubstringFinder, FindPiecesReportsEachPieceThatHoldsTheNeedleOnce) {
    std::mt19937 random(7);
    SubstringFinder::ByteCounts counts{};
    for (auto& count : counts) count = 1;
    for (int round = 0; round < 2000; ++round) {
        // Dense hits (a two-letter alphabet) and sparse ones, pieces of 0 to 150 bytes.
        const char* alphabet = round % 2 ? "ab" : "abcdefgh\xd0\xb4";
        const std::size_t letters = std::strlen(alphabet);
        std::string text;
        std::vector<std::size_t> ends;
        for (std::size_t pieces = 1 + random() % 40; pieces > 0; --pieces) {
            for (std::size_t n = random() % 151; n > 0; --n) text += alphabet[random() % letters];
            // Each entry is the offset just past its piece, so a piece starts where the one before
            // it ended. An empty piece repeats the previous offset.
            ends.push_back(text.size());
        }
        std::string needle;
        for (std::size_t n = 1 + random() % 5; n > 0; --n) needle += alphabet[random() % letters];
        std::vector<std::size_t> expected;
        // A match belongs to the piece in which it begins: the first hit at or after the start of
        // the piece must lie before its end. npos is larger than any offset, so a miss fails the
        // comparison, and an empty piece can never qualify. Pieces are numbered from 100, the base
        // passed to findPieces.
        for (std::size_t i = 0; i < ends.size(); ++i)
            if (text.find(needle, i == 0 ? 0 : ends[i - 1]) < ends[i]) expected.push_back(100 + i);
        std::vector<std::size_t> found;
        SubstringFinder(needle, counts).findPieces(text, ends, 100, found);
        ASSERT_EQ(found, expected) << "text '" << text << "' needle '" << needle << "'";
    }
}

TEST(UnicodeLowerCase, EveryCodePointMapsAsIcusFullRootLocaleLowerCase) {
    // Lower-cases one code point through ICU directly, as the reference for the comparison below.
    const auto fullLower = [](UChar32 c) {
        // A code point takes one UTF-16 unit, or two above U+FFFF. The result gets more room
        // because lower-casing can lengthen it, as İ does.
        UChar source[2];
        std::int32_t length = 0;
        U16_APPEND_UNSAFE(source, length, c);
        UChar lowered[8];
        UErrorCode status = U_ZERO_ERROR;
        const std::int32_t count = u_strToLower(lowered, 8, source, length, "", &status);
        // Three bytes per UTF-16 unit is the most UTF-8 can need, since a surrogate pair takes
        // four bytes for two units. The string is cut to the written length afterwards.
        std::string utf8(static_cast<std::size_t>(count) * 3, '\0');
        std::int32_t written = 0;
        u_strToUTF8(utf8.data(), static_cast<std::int32_t>(utf8.size()), &written, lowered, count,
                    &status);
        utf8.resize(static_cast<std::size_t>(written));
        return utf8;
    };
    const auto utf8 = [](UChar32 c) {
        std::uint8_t bytes[U8_MAX_LENGTH];
        std::int32_t length = 0;
        U8_APPEND_UNSAFE(bytes, length, c);
        return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    };
    // Covers the Basic Multilingual Plane and the plane after it, up to U+1FFFF.
    for (UChar32 c = 0; c < 0x20000; ++c) {
        // Surrogates are halves of UTF-16 pairs and have no valid UTF-8 form of their own.
        if (U_IS_SURROGATE(c)) continue;
        ASSERT_EQ(toUnicodeLowerCase(utf8(c)), fullLower(c)) << "U+" << std::hex << c;
    }
}

namespace {

using Sequence = std::vector<QuickResponseDetailedData>;

// What a search must find: each response lower-cased on its own and searched with std::string.
std::vector<std::size_t> scanEveryResponse(const std::vector<std::string>& lowered,
                                           const std::string& query) {
    // The query is lowered just as the responses were, and the positions come out ascending, so
    // the result can be compared directly with matchIndexes.
    const std::string needle = toUnicodeLowerCase(query);
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < lowered.size(); ++i)
        if (lowered[i].find(needle) != std::string::npos) found.push_back(i);
    return found;
}

// Text (when present) and name, kept apart by a byte no query below holds.
std::vector<std::string> lowerEveryResponse(const Sequence& responses) {
    std::vector<std::string> lowered;
    // An absent text counts as empty, so its response can still be found by name.
    for (const auto& r : responses)
        lowered.push_back((r.text() ? toUnicodeLowerCase(*r.text()) : std::string()) + "\n" +
                          toUnicodeLowerCase(r.name()));
    return lowered;
}

// The tag "<t12>" occurs in one text only, which lets a query follow a single response through
// moves and edits.
Sequence manyResponses(int count) {
    const char* words[] = {"Price", "доставка", "ENTREGA", "refund", "Заказ", "status"};
    Sequence responses;
    for (int i = 0; i < count; ++i) {
        std::string text = "<t" + std::to_string(i) + ">";
        // w * 3 modulo 6 is 0 or 3 in turn, so a text alternates between two words. Response 0 has
        // Price and refund, response 1 has доставка and Заказ, and response 2 has ENTREGA and
        // status; the pattern repeats every three responses, giving each common query about a
        // third of them.
        for (int w = 0; w < 40; ++w) text += std::string(" ") + words[(i * 7 + w * 3) % 6];
        responses.push_back(response(i, ("Reply " + std::to_string(i)).c_str(), text));
    }
    return responses;
}

}  // namespace

// A rebuild takes from the index built before it what it knew of each block of texts; whatever
// texts were made since must be read anew, and every query must find what a plain scan finds.
TEST(SearchIndex, RebuildAfterAChangeFindsWhatAScanOfTheNewResponsesFinds) {
    // Makes a change that replaces one response with a copy. The sequence is taken by value and
    // returned, so the responses held by the earlier index are left as they were.
    const auto edit = [](std::size_t at, QuickResponseDetailedData::Changes changes) {
        return [at, changes](Sequence s) {
            s[at] = s[at].copyWith(changes);
            return s;
        };
    };
    // The changes build on one another, so their order matters: positions in later rows refer to
    // the sequence as earlier rows left it. Only texts count as fresh, which is why a new name or
    // a removed text gives 0.
    const struct {
        const char* change;
        std::function<Sequence(Sequence)> apply;
        std::vector<std::string> queries;
        // Responses whose texts are new to the index; absent: some, but not all.
        std::optional<std::size_t> fresh;
        bool keepPrevious = true;
    } changes[] = {
        {"text edited", edit(2500, {.text = "Совсем НОВЫЙ текст"}), {"новый текст", "<t2500>"}, 1},
        {"name edited, text kept",
         edit(10, {.name = "Renamed"}),
         {"renamed", "reply 10", "<t10>"},
         0},
        {"text made absent", edit(5, {.text = absent}), {"<t5>", "reply 5"}, 0},
        {"response inserted",
         [](Sequence s) {
             s.insert(s.begin() + 3000, response(9000, "Inserted", "brand new words"));
             return s;
         },
         {"brand new", "inserted", "<t3000>"},
         1},
        {"response removed",
         [](Sequence s) {
             s.erase(s.begin() + 100);
             return s;
         },
         {"<t100>", "<t101>", "reply 100"},
         0},
        {"first lists moved to the end",
         [](Sequence s) {
             std::rotate(s.begin(), s.begin() + 2000, s.end());
             return s;
         },
         {"<t0>", "<t1999>", "<t2000>"},
         std::nullopt},
        {"decoded anew with one text edited to one of the same length",
         [](Sequence s) {
             // Passing the text again as a string makes a new stored text with equal contents, so
             // no response can be recognised by the text it shared with the previous index.
             for (auto& r : s) r = r.copyWith({.name = std::string(r.name()), .text = r.text()});
             std::string text = *s[777].text();
             // After one insertion, one removal and the shift by 2000, position 777 holds the
             // response made as number 2778. Offset 7 is just past "<t2778>", and the five bytes "
             // Pric" give way to five others. The length stays the same, so an index that compared
             // only lengths would miss the change.
             text.replace(7, 5, "zqxjw");
             s[777] = s[777].copyWith({.text = text});
             return s;
         },
         {"zqxjw", "<t777>"},
         5999},  // every text, made anew (one response has none since the third change)
        {"text edited after the previous index is gone",
         edit(4000, {.text = "Changed while alone"}),
         {"changed while", "<t4000>"},
         5999,
         false},
    };
    // Run after each change. The last one ends in two spaces, which none of the texts contain, so
    // it must find nothing.
    const std::vector<std::string> everyTime{"price", "доставка", "entrega status", "заказ  "};

    Sequence current = manyResponses(6000);
    auto previous = std::make_unique<SearchIndex>(std::make_shared<const Sequence>(current));
    // With no earlier index to take from, each of the 6000 texts is fresh.
    ASSERT_EQ(previous->freshResponses(), 6000u);
    for (const auto& c : changes) {
        current = c.apply(current);
        // Dropped before the new index is built, so nothing can be taken over and all the texts
        // present count as fresh.
        if (!c.keepPrevious) previous.reset();
        auto index = std::make_unique<SearchIndex>(
            previous ? SearchIndex::rebuiltFrom(*previous, std::make_shared<const Sequence>(current))
                     : SearchIndex(std::make_shared<const Sequence>(current)));
        auto queries = c.queries;
        queries.insert(queries.end(), everyTime.begin(), everyTime.end());
        // Lowered from the changed sequence, so the expected result owes nothing to either index.
        const auto lowered = lowerEveryResponse(current);
        for (const auto& query : queries)
            EXPECT_EQ(index->matchIndexes(query), scanEveryResponse(lowered, query))
                << c.change << ", query '" << query << "'";
        if (c.fresh)
            EXPECT_EQ(index->freshResponses(), *c.fresh) << c.change;
        else
            EXPECT_LT(index->freshResponses(), current.size() / 2) << c.change;
        // The new index becomes the base of the next rebuild and the older one is destroyed here,
        // so whatever was taken over has to outlive its source.
        previous = std::move(index);
    }
}
