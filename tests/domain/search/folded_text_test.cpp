/*
 * Checks that a FoldedText can hand out both the lower-cased form of a text and the exact original
 * bytes, including input that is not valid UTF-8. It also pins where the folded bytes lie: in
 * blocks shared by texts made on the same thread, each text followed by a zero byte. Copies, and
 * records made with copyWith, point at the same bytes instead of storing them again.
 */
#include "domain/search/folded_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "domain/quick_responses/quick_response_detailed_data.h"
#include "domain/search/unicode_lower_case.h"

using namespace talvora;
using namespace std::string_literals;

TEST(FoldedText, KeepsTheLowerCaseAndGivesTheOriginalBack) {
    // Literals are split after an escape such as \xfe because a following A or B would be read as
    // more hex digits. The s suffix keeps the bytes after an embedded zero, which a plain C string
    // would lose.
    const std::string texts[] = {
        "",
        "plain lower case",
        "Capital Start. Next Sentence! And 42 digits.",
        "ALL CAPITALS, A TEXT LONGER THAN ITS CHANGES WOULD BE",
        "ПРИВЕТ мир, Ёж и Ъ",
        "ÀÉÎÕÜ ÇÃ são Órgãos",
        "\xff\xfe"
        "AB\xd0 trailing \xe2\x82",
        "ΟΔΟΣ ΣΟΦΙΑΣ.",              // lower case depends on the context: kept whole
        "İstanbul",                  // grows when lower-cased
        "\xe2\x84\xaa Kelvin sign",  // shrinks: three bytes to one
        "🙂 OK \xf0\x9f\x87\xa7\xf0\x9f\x87\xb7",
        "before\0After"s,
        std::string(70000, 'Q') + "tail",  // a block of its own
    };
    for (const auto& text : texts) {
        const FoldedText folded(text);
        ASSERT_TRUE(folded.present());
        EXPECT_EQ(folded.original(), text);
        EXPECT_EQ(folded.folded(), toUnicodeLowerCase(text)) << text.substr(0, 40);
        // foldedEnd() is one past the text, so reading one byte further must give the terminating
        // zero.
        EXPECT_EQ(
            FoldedText::blockBytes(folded.block(), folded.foldedStart(), folded.foldedEnd() + 1),
            toUnicodeLowerCase(text) + '\0');
    }
    // A default-constructed value is absent, unlike the empty string above, which is present.
    EXPECT_FALSE(FoldedText().present());
    EXPECT_EQ(FoldedText().original(), std::nullopt);
    EXPECT_EQ(FoldedText::of(std::nullopt).original(), std::nullopt);
    EXPECT_EQ(FoldedText::of("x"s).original(), "x");
}

TEST(FoldedText, AnyMixOfScriptsAndBadBytesComesBackAsItWas) {
    const std::vector<std::string> pieces{
        "a", "Z", " ", ".",    "Ё",    "ж",    "Ж",        "ß",    "ẞ",   "Σ",
        "σ", "İ", "ı", "Ǆ",    "ǅ",    "ǆ",    "K",        "Ω",    "Å",   "À",
        "ã", "Ⱥ", "ȿ", "🙂", "\xff", "\xc3", "\xe2\x82", "\x80", "\0"s, "日本"};
    // The fixed seed makes a failing round repeatable. Loose bytes can also join into real
    // characters: "\xc3" followed by "\x80" is À.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n) text += pieces[pick(random)];
        const FoldedText folded(text);
        ASSERT_EQ(folded.original(), text) << round;
        ASSERT_EQ(folded.folded(), toUnicodeLowerCase(text)) << round;
    }
}

TEST(FoldedText, EqualWhenTheTextsAre) {
    // Here absent is a local, default-constructed FoldedText, not the marker that copyWith takes.
    const FoldedText a("Same Text"), b("Same Text"), c("same text"), empty(""), absent;
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a.folded(), c.folded());
    EXPECT_NE(empty, absent);
    EXPECT_EQ(absent, FoldedText());
    EXPECT_EQ(empty, FoldedText(""));
    FoldedText copy = a;
    EXPECT_EQ(copy.block(), a.block());
    EXPECT_EQ(copy.foldedStart(), a.foldedStart());
}

// Texts made in a row on one thread lie one after another in one block, which lives as long as
// any of them, whichever thread made it and whether that thread is still there.
TEST(FoldedText, TextsOfAThreadShareABlockThatOutlivesTheThread) {
    const FoldedText first("First"), second("Second");
    EXPECT_EQ(first.block(), second.block());
    // Strictly less, since the zero byte that ends the first text lies between the two.
    EXPECT_LT(first.foldedEnd(), second.foldedStart());

    std::vector<FoldedText> made;
    // join() comes before any look at made, so the vector is not shared while it grows and the
    // thread is over when its texts are read.
    std::thread([&] {
        for (int i = 0; i < 20000; ++i) made.emplace_back("Made Elsewhere " + std::to_string(i));
    }).join();
    EXPECT_NE(made.front().block(), first.block());
    EXPECT_NE(made.front().block(), made.back().block());  // more than one block's worth
    for (int i : {0, 9999, 19999})
        EXPECT_EQ(made[static_cast<std::size_t>(i)].original(),
                  "Made Elsewhere " + std::to_string(i));
}

TEST(FoldedText, RecordsShareTheirTextBetweenCopies) {
    const QuickResponseDetailedData item({.id = 1, .name = "A", .text = "Hello There"});
    const auto renamed = item.copyWith({.name = "B"});
    // Changing the name must not store the text again: the block and the position are both the
    // same.
    EXPECT_EQ(renamed.foldedText().block(), item.foldedText().block());
    EXPECT_EQ(renamed.foldedText().foldedStart(), item.foldedText().foldedStart());
    EXPECT_EQ(renamed.text(), "Hello There");
    EXPECT_EQ(item.copyWith({.text = absent}).text(), std::nullopt);
    EXPECT_EQ(QuickResponseDetailedData::fromJson(item.toJson()), item);
}
