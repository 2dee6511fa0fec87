/*
 * Checks how parseInteger reads decimal and hexadecimal text, and how decimalText and hexText
 * write numbers. One table feeds a single parameterised test: a row with a value must parse to it,
 * and a row with nullopt must raise a ConversionError that quotes the text unchanged.
 */
#include "common/integer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvane::common {
namespace {

struct Case {
    std::string text;
    std::optional<std::int32_t> value;  // nullopt: the conversion error
};

class ParseIntegerTest : public ::testing::TestWithParam<Case> {};

TEST_P(ParseIntegerTest, ReadsValueOrRaisesConversionErrorWithTheText) {
    const Case& c = GetParam();
    if (c.value) {
        EXPECT_EQ(parseInteger(c.text), *c.value);
        return;
    }
    // The error is caught by hand because its message is compared too. FAIL returns from the test,
    // so it is reached just when parseInteger came back without throwing.
    try {
        parseInteger(c.text);
        FAIL() << "no error for '" << c.text << "'";
    } catch (const ConversionError& error) {
        EXPECT_EQ(std::string(error.what()), "'" + c.text + "' is not a valid integer value");
    }
}

// Both ends of the 32-bit range are tried from either side: $7FFFFFFF is accepted and $80000000,
// one more, is an error. The minimum is written -2147483647 - 1 because 2147483648 does not fit an
// int.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseIntegerTest,
    ::testing::Values(
        Case{"0", 0}, Case{"42", 42}, Case{"007", 7}, Case{"   12", 12}, Case{"+5", 5},
        Case{"-5", -5}, Case{"  -17", -17}, Case{"2147483647", 2147483647},
        Case{"-2147483648", -2147483647 - 1}, Case{"$1F", 31}, Case{"$ff", 255}, Case{"x10", 16},
        Case{"X10", 16}, Case{"0x10", 16}, Case{"0XaB", 171}, Case{"-$10", -16},
        Case{"$7FFFFFFF", 2147483647}, Case{"-0x80000000", -2147483647 - 1},
        Case{"0000000000000000000042", 42}, Case{"", std::nullopt}, Case{" ", std::nullopt},
        Case{"abc", std::nullopt}, Case{"12 ", std::nullopt}, Case{"1 2", std::nullopt},
        Case{"- 5", std::nullopt}, Case{"+", std::nullopt}, Case{"--5", std::nullopt},
        Case{"\t5", std::nullopt}, Case{"5x", std::nullopt}, Case{"$", std::nullopt},
        Case{"0x", std::nullopt}, Case{"$G", std::nullopt}, Case{"1.5", std::nullopt},
        Case{"2147483648", std::nullopt}, Case{"-2147483649", std::nullopt},
        Case{"$80000000", std::nullopt}, Case{"99999999999999999999999", std::nullopt}));

TEST(IntToStrTest, WritesPlainDecimalText) {
    EXPECT_EQ(decimalText(0), "0");
    EXPECT_EQ(decimalText(-12), "-12");
    // Above 2147483647, so an argument narrowed to a 32-bit int would print as another number.
    EXPECT_EQ(decimalText(3000000000), "3000000000");
}

TEST(HexTextTest, WritesSixteenLowercaseDigitsWithLeadingZeros) {
    EXPECT_EQ(hexText(0), "0000000000000000");
    EXPECT_EQ(hexText(0xABCDEFu), "0000000000abcdef");
    EXPECT_EQ(hexText(0xFFFFFFFFFFFFFFFFu), "ffffffffffffffff");
}

}  // namespace
}  // namespace quorvane::common
