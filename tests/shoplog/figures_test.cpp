/*
 * Checks that a total splits into income, orgShare and profit by a percentage, and that such
 * numbers become right-aligned captions. Tables of cases feed the parameterised tests, which build
 * the expected text with caption() and compare it with what formatFigure returns. Cases that
 * caption() cannot express, such as a number wider than the field or one that is not finite, spell
 * out their expectation themselves. The locale tests change process-wide state and put it back
 * after each case.
 */
#include "shoplog/figures.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace quorvane::shoplog {
namespace {

// The caption for a number that takes `characters` characters of the 100-wide field.
std::string caption(const std::string& number, std::size_t characters) {
    // `characters` must be at most 100: the subtraction is unsigned, so a larger count would wrap
    // around to a huge length.
    return std::string(100 - characters, ' ') + number + " Credits";
}

// Fits only numbers of one byte per character, as size() counts bytes; otherwise the count has to
// be passed.
std::string caption(const std::string& number) {
    return caption(number, number.size());
}

struct FigureCase {
    std::int64_t total;
    // A percentage, not held to 0 to 100: at 150, a total of 100 leaves a profit of -50.
    int orgTax;
    std::string separator;
    std::string income;
    std::string orgShare;
    std::string profit;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FigureCase.
void PrintTo(const FigureCase& c, std::ostream* os) {
    *os << c.total << " at " << c.orgTax << " %";
}

class ShowingFigures : public ::testing::TestWithParam<FigureCase> {};

TEST_P(ShowingFigures, SplitsTheTotalIntoOrgShareAndProfit) {
    const FigureCase& c = GetParam();
    const Figures figures = computeFigures(c.total, c.orgTax);
    EXPECT_EQ(formatFigure(figures.income, c.separator), caption(c.income));
    EXPECT_EQ(formatFigure(figures.orgShare, c.separator), caption(c.orgShare));
    EXPECT_EQ(formatFigure(figures.profit, c.separator), caption(c.profit));
}

// Each figure is rounded on its own, so the shown parts need not add up: 15 at 10 % gives 1.5 and
// 13.5, shown as 2 and 14. For -3 the share of -0.3 shows as 0, without a sign. The last total, 2
// to the power of 32, fails if any step narrows to 32 bits.
INSTANTIATE_TEST_SUITE_P(TotalsAndTaxes, ShowingFigures,
                         ::testing::Values(FigureCase{15, 10, ".", "15", "2", "14"},  //
                                           FigureCase{1001, 50, ".", "1.001", "501", "501"},
                                           FigureCase{0, 10, ",", "0", "0", "0"},  //
                                           FigureCase{1234567, 0, ",", "1,234,567", "0",
                                                      "1,234,567"},
                                           FigureCase{1234567, 100, "", "1234567", "1234567", "0"},
                                           FigureCase{-15, 10, ".", "-15", "-2", "-14"},
                                           FigureCase{-3, 10, ",", "-3", "0", "-3"},
                                           FigureCase{100, 150, ",", "100", "150", "-50"},
                                           FigureCase{4294967296, 25, ",", "4,294,967,296",
                                                      "1,073,741,824", "3,221,225,472"}));

struct FormatCase {
    long double value;
    std::string separator;
    std::string number;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.number;
}

class FormattingFigures : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormattingFigures, RoundsTo18DigitsThenHalvesAwayFromZero) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(formatFigure(c.value, c.separator), caption(c.number));
}

INSTANTIATE_TEST_SUITE_P(
    Values, FormattingFigures,
    ::testing::Values(
        FormatCase{0.5L, ",", "1"},    //
        FormatCase{-0.5L, ",", "-1"},  //
        FormatCase{0.4L, ",", "0"},    //
        FormatCase{-0.4L, ",", "0"},   //
        FormatCase{-0.0L, ",", "0"},   //
        FormatCase{2.5L, ",", "3"},    //
        FormatCase{999.5L, ",", "1,000"}, FormatCase{999999.4L, ".", "999.999"},
        // Just below a half: the first stage lifts it to the half, the second away from zero.
        FormatCase{std::nextafter(2.5L, 0.0L), ",", "3"},
        FormatCase{-std::nextafter(2.5L, 0.0L), ",", "-3"},
        FormatCase{std::nextafter(0.5L, 0.0L), ",", "1"},
        // Nineteen digits: the first stage already rounds the units.
        FormatCase{9223372036854775808.0L, ",", "9,223,372,036,854,775,810"},
        FormatCase{-9223372036854775807.0L, "", "-9223372036854775810"}));

TEST(FormattingFigures, CountsAMultiByteSeparatorAsOneCharacter) {
    // Seven digits and two separators make 9 characters but 11 bytes in UTF-8, so padding by bytes
    // would come out two spaces short.
    EXPECT_EQ(formatFigure(1234567.0L, "\u00a0"), caption("1\u00a0234\u00a0567", 9));
    EXPECT_EQ(formatFigure(-1234.0L, "\u2009"), caption("-1\u2009234", 6));
}

// The process's C library locale is the user's, as QApplication sets it.
class FormattingFiguresInALocale : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        // A null result leaves the locale as it was, so the case is skipped rather than passing
        // without having tested anything.
        if (std::setlocale(LC_ALL, GetParam()) == nullptr) {
            GTEST_SKIP() << "the locale " << GetParam() << " is not installed";
        }
    }
    // The locale belongs to the whole process, and later tests would otherwise inherit it.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_P(FormattingFiguresInALocale, PrintsTheSameDigitsWhateverItsDecimalMark) {
    EXPECT_EQ(formatFigure(146877013.0L, "."), caption("146.877.013"));
    // The fraction makes a conversion through the C library write a decimal mark, which is a comma
    // in these locales.
    EXPECT_EQ(formatFigure(14687701.3L, "."), caption("14.687.701"));
    EXPECT_EQ(formatFigure(-2.5L, ","), caption("-3"));
}

INSTANTIATE_TEST_SUITE_P(Locales, FormattingFiguresInALocale,
                         ::testing::Values("de_DE.UTF-8", "fr_FR.UTF-8", "tr_TR.UTF-8"));

TEST(FormattingFigures, PadsZeroToExactlyOneHundredCharacters) {
    EXPECT_EQ(formatFigure(0.0L, ","), std::string(99, ' ') + "0 Credits");
}

TEST(FormattingFigures, DoesNotCutANumberWiderThanTheField) {
    // The number has 121 digits, more than caption() can pad for, so the text starts without
    // spaces.
    EXPECT_EQ(formatFigure(1e120L, ""), "1" + std::string(120, '0') + " Credits");
}

TEST(FormattingFigures, ShowsInfinityAndNaNAsText) {
    for (long double value : {std::numeric_limits<long double>::infinity(),
                              -std::numeric_limits<long double>::infinity(),
                              std::numeric_limits<long double>::quiet_NaN()}) {
        const std::string text = formatFigure(value, ",");
        // The field of 100 plus the 8 characters of " Credits"; how the value itself is spelled is
        // left open.
        EXPECT_EQ(text.size(), 108u) << text;
        EXPECT_EQ(text.substr(100), " Credits");
    }
}

}  // namespace
}  // namespace quorvane::shoplog
