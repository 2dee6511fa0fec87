/*
 * Checks the conversion between Windows-1252 bytes and UTF-16 text in both directions, with
 * fitsWin1252 telling beforehand whether text converts without loss. Two small helpers turn the Qt
 * types into standard strings, so the tests can compare against plain literals. The last test ties
 * both directions together over all 256 byte values.
 */
#include "app/text_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace quorvane::testing {
namespace {

using app::fromWin1252;
using app::toWin1252;

std::u16string decoded(std::string_view bytes) {
    return fromWin1252(bytes).toStdU16String();
}

std::string encoded(std::u16string_view text) {
    // The view only borrows the characters, which the caller keeps alive during the call.
    return toWin1252(QStringView(text.data(), static_cast<qsizetype>(text.size())));
}

// The five gaps are 81, 8D, 8F, 90 and 9D; each becomes the control character of the same number.
TEST(TextCodecTest, DecodesTheWindowsRowAndKeepsItsFiveGapsAsControls) {
    EXPECT_EQ(decoded("\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F"),
              u"\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021"
              u"\u02C6\u2030\u0160\u2039\u0152\u008D\u017D\u008F");
    EXPECT_EQ(decoded("\x90\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9D\x9E\x9F"),
              u"\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014"
              u"\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178");
}

TEST(TextCodecTest, DecodesEveryOtherByteAsLatin1) {
    struct Case {
        std::string_view bytes;
        std::u16string_view text;
    };
    // The entry with a zero byte states its length of 3, since a view made from the bare literal
    // would end at the zero. The last entry takes both edges outside the Windows row, 7F and A0,
    // up to FF.
    const Case cases[] = {
        {"", u""},
        {"Sold 5 items", u"Sold 5 items"},
        {std::string_view("a\0b", 3), std::u16string_view(u"a\0b", 3)},
        {"\x7F\xA0\xC4\xD6\xDC\xDF\xE4\xF6\xFC\xFF", u"\u007F\u00A0ÄÖÜßäöü\u00FF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decoded(c.bytes), c.text) << c.bytes;
    }
}

TEST(TextCodecTest, EncodesWhatTheCodePageHoldsAndQuestionMarksTheRest) {
    struct Case {
        std::u16string_view text;
        std::string_view bytes;
        // Whether the code page holds every character.
        bool fits;
    };
    // Characters are counted, not UTF-16 units: the pair in "a\U0001F600b" gives one question
    // mark, while each lone surrogate gives its own.
    const Case cases[] = {
        {u"", "", true},
        {u"Müller 1.000 Credits", "M\xFCller 1.000 Credits", true},
        {u"\u20AC \u201E\u201C \u2122 \u0178", "\x80 \x84\x93 \x99 \x9F", true},
        {u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D", true},
        {u"Was?", "Was?", true},
        {u"\u0080\u009F", "??", false},         // C1 controls the table gives other characters
        {u"\u0100\u4E2D\uFFFD", "???", false},  // beyond the code page
        {u"\u03A9", "?", false},                // Omega
        {u"a\U0001F600b", "a?b", false},        // a surrogate pair is one character
        {u"\xD83D", "?", false},                // lone high surrogate at the end
        {u"\xDE00x\xD83Dy", "?x?y", false},     // lone surrogates inside
    };
    for (const Case& c : cases) {
        const QStringView text(c.text.data(), static_cast<qsizetype>(c.text.size()));
        EXPECT_EQ(encoded(c.text), c.bytes);
        // Asked separately, because a question mark in the bytes proves nothing: "Was?" fits and
        // encodes to itself.
        EXPECT_EQ(app::fitsWin1252(text), c.fits) << c.bytes;
    }
}

TEST(TextCodecTest, EveryByteSurvivesTheRoundTrip) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all.push_back(static_cast<char>(byte));
    }
    const QString text = fromWin1252(all);
    // One character per byte. If two bytes shared a character, one of them would come back changed
    // in the comparison below.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(toWin1252(text), all);
}

}  // namespace
}  // namespace quorvane::testing
