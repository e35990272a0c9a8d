#include "domain/search/search_index.h"

#include <gtest/gtest.h>

#include "domain/search/unicode_lower_case.h"

using namespace talvora;

namespace {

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

TEST(SearchIndex, WithoutResponsesFindsNothing) {
    EXPECT_TRUE(SearchIndex().search("a").empty());
    EXPECT_TRUE(SearchIndex(nullptr).search("").empty());
    const auto none = std::make_shared<const std::vector<QuickResponseDetailedData>>();
    EXPECT_TRUE(SearchIndex(none).search("").empty());
}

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
    EXPECT_EQ(toUnicodeLowerCase("\xff\xfe"
                                 "AB\xd0"s),
              "\xff\xfe"
              "ab\xd0"s);
    EXPECT_EQ(toUnicodeLowerCase("🙂 OK"), "🙂 ok");
}
