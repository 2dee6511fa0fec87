/*
 * Checks that a LogSequence presents several ShopLogs as one text, with lines, byte offsets and
 * total running on from part to part. The parts are shared, not copied, so a log can grow inside a
 * sequence, and recount then takes in the growth.
 */
#include "shoplog/log_sequence.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/integer.h"
#include "tests/shoplog/log_lines.h"

namespace quorvane::shoplog {
namespace {

using testing::logOf;

TEST(LogSequences, JoinTheirPartsAsOneTextOfLines) {
    const auto first = logOf("10 a\r\n20 bb\r\n");
    const auto empty = logOf("");
    const auto second = logOf("3 ccc\r\n");
    const LogSequence sequence({first, empty, nullptr, second});

    EXPECT_EQ(sequence.lineCount(), 3u);
    EXPECT_EQ(sequence.byteCount(), 17u);
    EXPECT_EQ(sequence.text(0, sequence.byteCount()), "10 a\n20 bb\n3 ccc\n");
    EXPECT_EQ(sequence.text(8, 13), "bb\n3 ");
    EXPECT_EQ(sequence.line(2), "3 ccc");
    // The lines take 5, 6 and 6 bytes with their LF. The start after the last line is the end of
    // the text.
    const std::size_t starts[] = {0, 5, 11, 17};
    for (std::size_t i = 0; i <= 3; ++i) {
        EXPECT_EQ(sequence.lineStart(i), starts[i]) << i;
    }
    const std::size_t lineAt[] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2};
    for (std::size_t offset = 0; offset < 17; ++offset) {
        EXPECT_EQ(sequence.lineAt(offset), lineAt[offset]) << offset;
    }
    // The empty part and the null one add no text but keep their index, so "3 ccc" is in part 3.
    EXPECT_EQ(sequence.firstLineOf(3), 2u);
    EXPECT_EQ(sequence.firstByteOf(3), 11u);
    EXPECT_EQ(sequence.total(), 33);
}

TEST(LogSequences, TakeInPartsThatGrewInPlace) {
    const auto first = logOf("1 a\r\n");
    const auto second = logOf("2 b\r\n");
    LogSequence sequence({first, second});
    // Growth in the first part moves "2 b" from byte 4 to byte 8.
    first->appendText("4 c\r\n");
    sequence.recount();
    EXPECT_EQ(sequence.text(0, sequence.byteCount()), "1 a\n4 c\n2 b\n");
    EXPECT_EQ(sequence.total(), 7);
}

TEST(LogSequences, ReportTheFirstNumberTooLargeInLineOrder) {
    const LogSequence sequence(
        {logOf("1 a\r\n"), logOf("3000000000 b\r\n"), logOf("2147483648 c\r\n")});
    try {
        (void)sequence.total();
        FAIL() << "no error";
    } catch (const common::ConversionError& error) {
        EXPECT_EQ(std::string(error.what()), "'3000000000' is not a valid integer value");
    }
}

}  // namespace
}  // namespace quorvane::shoplog
