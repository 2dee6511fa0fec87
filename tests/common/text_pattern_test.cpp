/*
 * Checks splitting a text at a pattern, removing a pattern and finding the first run of digits.
 * splitAt comes from the common code, while the other functions come from the test support. Each
 * has a table of cases and a parameterized test that compares the result with a literal one.
 * Patterns are plain text: a backslash or a dot has no special meaning, and an empty pattern
 * matches nothing.
 */
#include "common/text_pattern.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/text_reference.h"

namespace quorvane::common {
namespace {

using Pieces = std::vector<std::string>;

struct SplitCase {
    std::string text;
    std::string pattern;
    Pieces pieces;
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, GivesPiecesBetweenMatches) {
    const SplitCase& c = GetParam();
    Pieces pieces;
    // splitAt adds to the list it is given, so the test starts from an empty one.
    splitAt(c.text, c.pattern, pieces);
    EXPECT_EQ(pieces, c.pieces);
}

// A text with n matches gives n + 1 pieces, so empty pieces at the start, at the end and between
// neighbouring matches are kept: "a,,b" has two commas and gives "a", "" and "b". An empty text
// still gives one empty piece.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTest,
    ::testing::Values(SplitCase{"", ",", {""}}, SplitCase{"abc", ",", {"abc"}},
                      SplitCase{"a,b,c", ",", {"a", "b", "c"}}, SplitCase{",a", ",", {"", "a"}},
                      SplitCase{"a,", ",", {"a", ""}}, SplitCase{"a,,b", ",", {"a", "", "b"}},
                      SplitCase{",", ",", {"", ""}},
                      SplitCase{"acc\\char\\prefs.xml", "\\", {"acc", "char", "prefs.xml"}},
                      SplitCase{"a</div></div>b", "</div>", {"a", "", "b"}},
                      SplitCase{"abc", "", {"abc"}}));

// What the list held before the call stays in front of the new pieces, so a caller can gather
// several texts in one list.
TEST(SplitTest, AppendsToTheGivenList) {
    Pieces pieces{"kept"};
    splitAt("x,y", ",", pieces);
    EXPECT_EQ(pieces, (Pieces{"kept", "x", "y"}));
}

// The plain forms the shop-log tests read logs with.
using testing::firstDigitRun;
using testing::removeAll;
using testing::removeAllInPlace;

struct RemoveCase {
    std::string text;
    std::string pattern;
    std::string result;
};

class RemoveTest : public ::testing::TestWithParam<RemoveCase> {};

// Runs both forms on the same case, so they cannot drift apart unnoticed.
TEST_P(RemoveTest, DeletesEveryMatchInOnePass) {
    const RemoveCase& c = GetParam();
    EXPECT_EQ(removeAll(c.text, c.pattern), c.result);
    std::string inPlace = c.text;
    // The in-place form works on the buffer and returns the length that remains. The string must
    // be cut to it, as the bytes behind it no longer belong to the result.
    inPlace.resize(removeAllInPlace(inPlace.data(), inPlace.size(), c.pattern));
    EXPECT_EQ(inPlace, c.result);
}

// Matching goes from left to right, respects case and does not overlap: in "aaa" the pattern "aa"
// is found at the start, and the single "a" left over stays.
INSTANTIATE_TEST_SUITE_P(Cases, RemoveTest,
                         ::testing::Values(RemoveCase{"", "</div>", ""},
                                           RemoveCase{"plain", "</div>", "plain"},
                                           RemoveCase{"</div>a</div>", "</div>", "a"},
                                           RemoveCase{"</div></div>", "</div>", ""},
                                           RemoveCase{"a</DIV>b", "</div>", "a</DIV>b"},
                                           // The result is not searched again.
                                           RemoveCase{"<</div>/div>", "</div>", "</div>"},
                                           RemoveCase{"aaa", "aa", "a"},
                                           RemoveCase{"abc", "", "abc"}));

struct DigitCase {
    std::string text;
    // No value means that the text holds no digit, which is different from an empty run.
    std::optional<std::string> run;
};

class FirstDigitRunTest : public ::testing::TestWithParam<DigitCase> {};

TEST_P(FirstDigitRunTest, FindsLeftmostLongestRun) {
    const DigitCase& c = GetParam();
    const auto run = firstDigitRun(c.text);
    // Stops the test when one side has a run and the other has not, so that neither optional is
    // read while empty.
    ASSERT_EQ(run.has_value(), c.run.has_value());
    if (run) {
        EXPECT_EQ(std::string(*run), *c.run);
    }
}

// The run ends at the first character that is no digit, and a later, longer one is ignored: "7
// items for 300" gives "7". Leading zeros stay, as the result is text. The bytes B2 and B3 are
// superscript digits in Latin-1 and must not count, whatever the locale says.
INSTANTIATE_TEST_SUITE_P(Cases, FirstDigitRunTest,
                         ::testing::Values(DigitCase{"", std::nullopt},
                                           DigitCase{"no digits", std::nullopt},
                                           DigitCase{"123", "123"}, DigitCase{"abc 45", "45"},
                                           DigitCase{"7 items for 300", "7"},
                                           DigitCase{"x0042y9", "0042"},
                                           DigitCase{"\xB2\xB3 superscripts 5", "5"}));

}  // namespace
}  // namespace quorvane::common
