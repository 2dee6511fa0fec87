/*
 * Checks what a mark taken of a shop log, its size and some of its last bytes, later tells about
 * new sales, and how marks are kept in a file. The first suite writes a log, marks it with markOf,
 * replaces or removes the log and compares what salesSince counts. The other tests write marks as
 * text and read them back, or give parseReadMarks damaged texts, which must yield no marks at all
 * rather than a part of them.
 */
#include "shoplog/read_marks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace quorvane::shoplog {
namespace {

using testing::TempDir;

// A log as it stood at the close, what happened to it before the next start, and what that
// start counts as new.
struct SinceCase {
    const char* name;
    std::optional<std::string> atClose;  // nullopt: no log then
    std::optional<std::string> atStart;  // nullopt: removed
    std::size_t sales;
    std::int64_t credits;
};

class SalesSinceTheClose : public ::testing::TestWithParam<SinceCase> {};

TEST_P(SalesSinceTheClose, CountsWhatTheLogGainedOrAllOfItWhenItIsNotTheSame) {
    const SinceCase& c = GetParam();
    TempDir dir;
    const std::string path = (dir.path() / "Playershoplog.html").string();
    // Stays empty when the case has no log at the close; salesSince must then count the log found
    // at the start from its first byte.
    std::optional<ReadMark> mark;
    if (c.atClose) {
        dir.writeFile("Playershoplog.html", *c.atClose);
        mark = markOf(path);
        ASSERT_TRUE(mark);
        EXPECT_EQ(mark->size, c.atClose->size());
    }
    if (c.atStart) {
        dir.writeFile("Playershoplog.html", *c.atStart);
    } else {
        std::filesystem::remove(dir.path() / "Playershoplog.html");
    }
    const NewSales since = salesSince(path, mark);
    EXPECT_EQ(since.sales, c.sales);
    EXPECT_EQ(since.credits, c.credits);
}

// In the case rewritten longer, "10 credits: a" and "99 credits: x" with their CR LF are both 15
// bytes, so neither the size nor a break at the old end reveals the rewrite; the bytes before that
// end do. Both lines then count, 99 + 5 = 104.
const SinceCase kSinceCases[] = {
    {"UnchangedHasNothingNew", "10 credits: a\r\n", "10 credits: a\r\n", 0, 0},
    {"AppendedLinesAreNew", "10 credits: a\r\n", "10 credits: a\r\n5 credits: b\r\n7 c\r\n", 2, 12},
    {"AppendedMarkupIsCleaned", "1 a\r\n", "1 a\r\n<div indent=wrapped>1234 credits: b</div>\r\n",
     1, 1234},
    {"ALineWithoutANumberIsNoSale", "1 a\r\n", "1 a\r\nnothing\r\n", 0, 0},
    {"ShrunkCountsFromItsStart", "10 credits: a\r\n20 credits: b\r\n", "3 credits: c\r\n", 1, 3},
    {"RewrittenLongerCountsFromItsStart", "10 credits: a\r\n", "99 credits: x\r\n5 credits: b\r\n",
     2, 104},
    {"ANewLogCountsWhole", std::nullopt, "1 a\r\n2 b\r\n", 2, 3},
    {"ARemovedLogHasNothing", "1 a\r\n", std::nullopt, 0, 0},
    {"AnEmptyLogThatGrewCountsWhatCame", "", "4 a\r\n", 1, 4},
};

INSTANTIATE_TEST_SUITE_P(Logs, SalesSinceTheClose, ::testing::ValuesIn(kSinceCases),
                         testing::CaseName());

TEST(ReadMarksTest, TheFileHoldsEachMarkAndReadsBackTheSame) {
    TempDir dir;
    const std::string path = (dir.path() / kReadMarksFileName).string();
    // The tail is written in hex, so its CR LF cannot break the line: "a\r\n" becomes 610d0a. The
    // path comes last and may therefore hold spaces, and an empty tail leaves two spaces in a row.
    const ReadMarks marks{{"/games/ao/Prefs/Acc/Alpha/Playershoplog.html", {14, "a\r\n"}},
                          {"C:\\Prefs\\Acc\\B with space\\Playershoplog.html", {0, ""}}};
    saveReadMarks(path, marks);
    EXPECT_EQ(testing::readFileBytes(path),
              "Quorvane Stand 1\n"
              "14 610d0a /games/ao/Prefs/Acc/Alpha/Playershoplog.html\n"
              "0  C:\\Prefs\\Acc\\B with space\\Playershoplog.html\n");
    EXPECT_EQ(loadReadMarks(path), marks);
}

TEST(ReadMarksTest, APathWithALineBreakIsLeftOut) {
    // Each mark takes one line with its path as it is, so a path holding a break has no form in
    // the file. The other mark is still written, its tail "y" as 79.
    const ReadMarks marks{{"a\nb", {1, "x"}}, {"c", {1, "y"}}};
    EXPECT_EQ(readMarksText(marks), "Quorvane Stand 1\n1 79 c\n");
}

struct DamagedCase {
    const char* name;
    std::string_view text;
};

class DamagedMarks : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedMarks, AreTakenAsNoFile) {
    EXPECT_EQ(parseReadMarks(GetParam().text), std::nullopt);
}

// One bad line costs the whole text. "14 610d0a /a" fails for want of its last LF, and "1 6161 /a"
// because a log of one byte cannot end in two.
const DamagedCase kDamagedCases[] = {
    {"Empty", ""},
    {"Foreign", "[Quorvane]\r\nSprache=de\r\n"},
    {"AnotherForm", "Quorvane Stand 2\n"},
    {"CutOff", "Quorvane Stand 1\n14 610d0a /a"},
    {"NoPath", "Quorvane Stand 1\n14 610d0a \n"},
    {"NoTail", "Quorvane Stand 1\n14\n"},
    {"SizeNotANumber", "Quorvane Stand 1\n1x 61 /a\n"},
    {"SizeWithALeadingZero", "Quorvane Stand 1\n01 61 /a\n"},
    {"SizeTooLarge", "Quorvane Stand 1\n99999999999999999999 61 /a\n"},
    {"TailOddDigits", "Quorvane Stand 1\n1 6 /a\n"},
    {"TailNotHex", "Quorvane Stand 1\n1 zz /a\n"},
    {"TailLongerThanTheSize", "Quorvane Stand 1\n1 6161 /a\n"},
    {"CarriageReturns", "Quorvane Stand 1\r\n1 61 /a\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Texts, DamagedMarks, ::testing::ValuesIn(kDamagedCases),
                         testing::CaseName());

TEST(ReadMarksTest, AMissingOrUnreadableFileIsNone) {
    TempDir dir;
    EXPECT_EQ(loadReadMarks((dir.path() / kReadMarksFileName).string()), std::nullopt);
    // A folder of that name exists but cannot be read as a file, which must give the same answer
    // as no file.
    dir.makeFolder(kReadMarksFileName);
    EXPECT_EQ(loadReadMarks((dir.path() / kReadMarksFileName).string()), std::nullopt);
}

TEST(ReadMarksTest, AnUnwritableFileThrowsAndLeavesWhatWasThere) {
    TempDir dir;
    dir.makeFolder(kReadMarksFileName);
    EXPECT_ANY_THROW(saveReadMarks((dir.path() / kReadMarksFileName).string(), {}));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / kReadMarksFileName));
}

}  // namespace
}  // namespace quorvane::shoplog
