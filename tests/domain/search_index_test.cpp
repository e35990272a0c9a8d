/*
 * Checks the search over quick responses together with the two helpers tested here directly, the
 * lower-casing and the substring finder. The index tests hand a shared constant vector to
 * SearchIndex and compare the ids of what search returns, or the positions that matchIndexes
 * returns, in the order of that vector. The helpers are held against a plain reference:
 * std::string_view::find for the finder and ICU's u_tolower for the lower-casing.
 */
#include "domain/search/search_index.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <random>

#include "domain/search/substring_finder.h"
#include "domain/search/unicode_lower_case.h"

using namespace talvora;

namespace {

// The path is the same for every response, so a query for "Sales" would return all of them if
// paths were searched.
QuickResponseDetailedData response(std::int64_t id, const char* name,
                                   std::optional<std::string> text,
                                   std::optional<std::string> keywords = {}) {
    return QuickResponseDetailedData({.id = id,
                                      .name = name,
                                      .text = std::move(text),
                                      .keywords = std::move(keywords),
                                      .path = "Sales > Prices"});
}

std::vector<std::int64_t> idsOf(const std::vector<QuickResponseDetailedData>& found) {
    std::vector<std::int64_t> ids;
    for (const auto& item : found) ids.push_back(item.id());
    return ids;
}

}  // namespace

TEST(SearchIndex, FindsLowerCaseSubstringsInTextThenNameInSequenceOrder) {
    using namespace std::string_literals;
    // The ids are out of numeric order, so a result sorted by id would fail. Response 20 has
    // "price" only in its keywords, and the expected {30, 10} shows that keywords are not
    // searched. Response 10 has no text and can match by name alone.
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
        });
    const SearchIndex index(responses);
    // Matches form one sequence, not text matches before name matches: for " " response 10, found
    // by its name, stands between 30 and 20, found by their texts. The s suffix keeps zero bytes
    // inside a query; cut at that byte, "t\0g" would become "t" and match the "list" in response
    // 30.
    const struct {
        std::string query;
        std::vector<std::int64_t> ids;
    } cases[] = {
        {"PRICE", {30, 10}},
        {"price", {30, 10}},
        {"pRiCe LIST", {30}},
        {" ", {30, 10, 20, 40, 70}},
        {"привет", {40}},
        {"добрый день", {40}},
        {"ПОМОЧЬ?", {40}},
        {"yab", {}},  // the end of one text and the next name do not join
        {"xy", {50}},
        {"Sales", {}},  // the path is not searched
        {"thank", {20}},
        {"istanbul", {70}},  // İ maps to i, whatever the machine's locale
        {"ünïcödé σοφία", {70}},
        {"e\0a"s, {80}},
        {"t\0g"s, {}},
        {"", {30, 10, 20, 40, 50, 60, 70, 80}},
        {"nothing at all", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idsOf(index.search(c.query)), c.ids) << "query '" << c.query << "'";
}

// An empty query matches every response, so with no responses it must still give an empty result,
// be the pointer null or the vector empty.
TEST(SearchIndex, WithoutResponsesFindsNothing) {
    EXPECT_TRUE(SearchIndex().search("a").empty());
    EXPECT_TRUE(SearchIndex(nullptr).search("").empty());
    const auto none = std::make_shared<const std::vector<QuickResponseDetailedData>>();
    EXPECT_TRUE(SearchIndex(none).search("").empty());
}

// Each response holds "a" seven times over name and text, yet its position may appear only once,
// in ascending order.
TEST(SearchIndex, EveryMatchIsReportedOnceWithoutLimit) {
    std::vector<QuickResponseDetailedData> many;
    for (int i = 0; i < 5000; ++i) many.push_back(response(i, "a a a", "a a a a"));
    const SearchIndex index(
        std::make_shared<const std::vector<QuickResponseDetailedData>>(std::move(many)));
    const auto found = index.matchIndexes("a");
    ASSERT_EQ(found.size(), 5000u);
    for (std::size_t i = 0; i < found.size(); ++i) ASSERT_EQ(found[i], i);
}

TEST(UnicodeLowerCase, MapsCodePointsAndKeepsInvalidBytes) {
    using namespace std::string_literals;
    EXPECT_EQ(toUnicodeLowerCase("PRICE Price"), "price price");
    EXPECT_EQ(toUnicodeLowerCase("ПРИВЕТ Ёж"), "привет ёж");
    EXPECT_EQ(toUnicodeLowerCase("ÀÉÎÕÜ ÇÃ"), "àéîõü çã");
    // Bytes that form no valid UTF-8, here \xff, \xfe and a lone lead byte \xd0 at the end, pass
    // through while the letters beside them are mapped. The literals are split because a hex
    // escape runs on over following hex digits, and A and B are such digits.
    EXPECT_EQ(toUnicodeLowerCase("\xff\xfe"
                                 "AB\xd0"s),
              "\xff\xfe"
              "ab\xd0"s);
    EXPECT_EQ(toUnicodeLowerCase("🙂 OK"), "🙂 ok");
}

TEST(SubstringFinder, AgreesWithPlainFindAcrossBlockEdges) {
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937 random(99);
    SubstringFinder::ByteCounts counts{};
    for (int round = 0; round < 3000; ++round) {
        // A small alphabet makes near-misses and repeated bytes common.
        std::string text(random() % 200, 'a');
        for (auto& byte : text)
            byte = static_cast<char>(
                "ab\xd0\xb4"
                "c"[random() % 5]);
        std::string needle(1 + random() % 6, 'a');
        for (auto& byte : needle)
            byte = static_cast<char>(
                "ab\xd0\xb4"
                "c"[random() % 5]);
        // The counts are random and have nothing to do with the text, so they must not affect
        // which position is found.
        for (auto& count : counts) count = random() % 50;
        const SubstringFinder finder(needle, counts);
        // The start may equal the text's length, where a needle of at least one byte can no longer
        // be found.
        const std::size_t from = text.empty() ? 0 : random() % (text.size() + 1);
        ASSERT_EQ(finder.find(text, from), std::string_view(text).find(needle, from))
            << "text '" << text << "' needle '" << needle << "' from " << from;
    }
}

TEST(UnicodeLowerCase, EveryCodePointMapsAsIcuSays) {
    const auto utf8 = [](UChar32 c) {
        std::uint8_t bytes[U8_MAX_LENGTH];
        std::int32_t length = 0;
        U8_APPEND_UNSAFE(bytes, length, c);
        return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    };
    // Covers the first two planes, U+0000 to U+1FFFF. Surrogates are skipped since they have no
    // UTF-8 form. The explicit length in utf8 keeps code point 0 as a one-byte string instead of
    // an empty one.
    for (UChar32 c = 0; c < 0x20000; ++c) {
        if (U_IS_SURROGATE(c)) continue;
        ASSERT_EQ(toUnicodeLowerCase(utf8(c)), utf8(u_tolower(c))) << "U+" << std::hex << c;
    }
}
