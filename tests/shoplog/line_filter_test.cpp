/*
 * Checks which lines a LineFilter lets through, and that a log made of those lines has its own
 * total, sales and notices. Matching is tried on single lines with matches and on whole logs with
 * appendMatching, which copies the fitting lines into another ShopLog. The first test checks the
 * reference folding lowerWindows1252 byte by byte; the random test then relies on it to compare
 * the filter with a plain search.
 */
#include "shoplog/line_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/integer.h"
#include "tests/shoplog/log_lines.h"
#include "tests/support/text_reference.h"

namespace quorvane::shoplog {
namespace {

using Lines = std::vector<std::string>;
using testing::linesOf;

std::unique_ptr<ShopLog> filtered(const ShopLog& from, const LineFilter& filter) {
    auto to = std::make_unique<ShopLog>();
    filter.appendMatching(from, 0, from.lineCount(), *to);
    return to;
}

TEST(FilteringLines, PairsTheCapitalAndSmallLettersOfWindows1252) {
    // Every byte and what it folds to; bytes not listed stay as they are.
    std::vector<unsigned char> expected(256);
    for (int c = 0; c < 256; ++c) {
        expected[c] = static_cast<unsigned char>(c);
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        expected[c] = static_cast<unsigned char>(c + 32);
    }
    // Capital and small letters are 32 apart here, as 0xC4 and 0xE4. 0xD7 is the multiplication
    // sign and would otherwise pair with the division sign, 0xF7. The range stops before 0xDF,
    // since ß + 32 would give ÿ.
    for (int c = 0xC0; c <= 0xDE; ++c) {
        expected[c] = static_cast<unsigned char>(c == 0xD7 ? c : c + 32);
    }
    // These pairs are not 32 apart: the first three are 16 apart, the last 96.
    expected[0x8A] = 0x9A;  // Š š
    expected[0x8C] = 0x9C;  // Œ œ
    expected[0x8E] = 0x9E;  // Ž ž
    expected[0x9F] = 0xFF;  // Ÿ ÿ
    // The plain folding the other tests search with, and the filter itself, byte by byte.
    for (int c = 0; c < 256; ++c) {
        const std::string text(1, static_cast<char>(c));
        EXPECT_EQ(static_cast<unsigned char>(testing::lowerWindows1252(text)[0]), expected[c])
            << "byte " << c;
        // A line holds no line break, so breaks are left out both as text and as line.
        if (c == '\n' || c == '\r') {
            continue;
        }
        const LineFilter filter(text);
        for (int d = 0; d < 256; ++d) {
            // One byte must be found in another exactly when both fold to the same: 0xC4 in 0xC4
            // and 0xE4 and in no other.
            if (d != '\n' && d != '\r' &&
                filter.matches(std::string(1, static_cast<char>(d))) !=
                    (expected[c] == expected[d])) {
                ADD_FAILURE() << "byte " << c << " in byte " << d;
            }
        }
    }
    EXPECT_EQ(testing::lowerWindows1252("J\xC4GER \xD7 \xDF \x8A\x9F"),
              "j\xE4ger \xD7 \xDF \x9A\xFF");
    EXPECT_TRUE(LineFilter("J\xC4GER \xD7 \xDF \x8A\x9F").matches("j\xE4ger \xD7 \xDF \x9A\xFF"));
}

TEST(FilteringLines, ShowsLinesThatContainTheTextIgnoringCase) {
    struct Case {
        std::string_view text;
        std::string_view line;
        bool shown;
    };
    // Folding turns one byte into one byte, so "ss" cannot find ß. matches takes the line as
    // given: markup is removed when a log reads its text, so here "<div" still finds "<DIV".
    // "Stra\xDF" is split from its "e" because e is a hex digit and would become part of the
    // escape.
    const Case cases[] = {
        {"nano", "1500 credits: Nano Crystal", true},
        {"NANO CRYSTAL", "1500 credits: nano crystal", true},
        {"\xE4", "bought by J\xC4GER", true},  // ä finds Ä
        {"\xC4", "bought by j\xE4ger", true},  // Ä finds ä
        {"\x9A",
         "\x8A"
         "koda",
         true},                   // š finds Š
        {"\xFF", "\x9F", true},   // ÿ finds Ÿ
        {"\xD7", "\xF7", false},  // × is no letter: not ÷
        {"ss",
         "Stra\xDF"
         "e",
         false},                                          // ß stays ß
        {"", "anything", true},                           //
        {"", "", true},                                   //
        {"a", "", false},                                 //
        {"credits", "1500 credit", false},                // longer than what is there
        {"crystal", "1500 credits: Nano Crystal", true},  // at the very end
        {"15", "1500 credits", true},                     // at the very start
        {"o c", "Nano Crystal", true},                    //
        {"<div", "<DIV indent=wrapped>kept", true},       //
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LineFilter(c.text).matches(c.line), c.shown)
            << ::testing::PrintToString(c.text) << " in " << ::testing::PrintToString(c.line);
    }
}

TEST(FilteringLines, FindsTheSamePlacesAsAPlainSearchAtEveryLengthAndAlignment) {
    std::mt19937 random(7);
    const std::string alphabet = "aAbB\xE4\xC4\n x";
    for (int round = 0; round < 2000; ++round) {
        std::string line;
        const int length = static_cast<int>(random() % 70);
        for (int i = 0; i < length; ++i) {
            const char c = alphabet[random() % alphabet.size()];
            line += c == '\n' ? 'y' : c;
        }
        std::string text;
        const int textLength = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < textLength; ++i) {
            // Just the first six bytes, which fold to a, b or ä. So few letters make hits common,
            // and the text holds no break.
            text += alphabet[random() % 6];
        }
        const bool plain = testing::lowerWindows1252(line).find(testing::lowerWindows1252(text)) !=
                           std::string::npos;
        ASSERT_EQ(LineFilter(text).matches(line), plain)
            << ::testing::PrintToString(text) << " in " << ::testing::PrintToString(line);
    }
}

TEST(FilteringLines, FiguresAreThoseOfTheLinesShown) {
    ShopLog log;
    log.appendText(
        "<div indent=wrapped>1500 credits: Nano Crystal</div>\r\n"
        "<div indent=wrapped>200 credits: Robot Junk</div>\r\n"
        "no number, nano\r\n"
        "<div indent=wrapped>30 credits: NANO Recharger</div>\r\n"
        "2147483648 credits: Robot Junk\r\n");
    log.appendNotice("Notice 77 about nano");

    const auto nanoLog = filtered(log, LineFilter("Nano"));
    const ShopLog& nano = *nanoLog;
    EXPECT_EQ(linesOf(nano), (Lines{"1500 credits: Nano Crystal", "no number, nano",
                                    "30 credits: NANO Recharger", "Notice 77 about nano"}));
    // 1500 + 30. The line without a number is shown but is no sale, and the 77 of the notice is
    // not counted.
    EXPECT_EQ(nano.total(), 1530);
    EXPECT_EQ(nano.sales(), 2u);
    EXPECT_TRUE(nano.isNotice(3));
    EXPECT_FALSE(nano.isNotice(2));

    const auto robotLog = filtered(log, LineFilter("robot"));
    const ShopLog& robot = *robotLog;
    EXPECT_EQ(robot.lineCount(), 2u);
    // The number too large spoils the total of a log that shows its line, unlike the one above,
    // yet still counts as a sale.
    EXPECT_THROW((void)robot.total(), common::ConversionError);
    EXPECT_EQ(robot.sales(), 2u);

    const auto everythingLog = filtered(log, LineFilter(""));
    const ShopLog& everything = *everythingLog;
    EXPECT_EQ(everything.bytes(), log.bytes());
    EXPECT_THROW((void)everything.total(), common::ConversionError);

    EXPECT_EQ(filtered(log, LineFilter("absent"))->lineCount(), 0u);
    // No line contains a break, so a text with one finds nothing.
    EXPECT_EQ(filtered(log, LineFilter("a\nb"))->lineCount(), 0u);
}

TEST(FilteringLines, FilterOfNoLineShowsNothingNotEvenALineOfTheCharacterInItsPlace) {
    const LineFilter nothing = LineFilter::matchingNoLine();
    // It must not pass for an empty filter: an empty text shows every line, this one none.
    EXPECT_FALSE(nothing.empty());
    for (const std::string_view line : {"", "?", "1500 credits: Nano Crystal"}) {
        EXPECT_FALSE(nothing.matches(line)) << ::testing::PrintToString(line);
    }
    ShopLog log;
    log.appendText("5 a\r\n\r\n? 7\r\n");
    log.appendNotice("Der Char ? hat nichts verkauft");
    const auto shown = filtered(log, nothing);
    EXPECT_EQ(shown->lineCount(), 0u);
    EXPECT_EQ(shown->total(), 0);
}

TEST(FilteringLines, TakesOnlyTheLinesOfTheRangeAsked) {
    ShopLog log;
    log.appendText("1 a\r\n2 b\r\n3 a\r\n4 a\r\n5 b\r\n");
    const LineFilter filter("a");
    ShopLog to;
    // The end is not included: 1 to 3 covers "2 b" and "3 a".
    filter.appendMatching(log, 1, 3, to);
    EXPECT_EQ(linesOf(to), Lines{"3 a"});
    // An end past the last line stops at the last line. Lines are added to those the target
    // already holds, so its total becomes 3 + 4.
    filter.appendMatching(log, 3, 99, to);
    EXPECT_EQ(linesOf(to), (Lines{"3 a", "4 a"}));
    EXPECT_EQ(to.total(), 7);
}

}  // namespace
}  // namespace quorvane::shoplog
