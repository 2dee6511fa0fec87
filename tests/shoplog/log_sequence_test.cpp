#include "shoplog/log_sequence.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/integer.h"
#include "shoplog/overview.h"

namespace quorvane::shoplog {
namespace {

std::shared_ptr<ShopLog> logOf(std::string_view raw) {
    auto log = std::make_shared<ShopLog>();
    log->appendText(raw);
    return log;
}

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
    const std::size_t starts[] = {0, 5, 11, 17};
    for (std::size_t i = 0; i <= 3; ++i) {
        EXPECT_EQ(sequence.lineStart(i), starts[i]) << i;
    }
    const std::size_t lineAt[] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2};
    for (std::size_t offset = 0; offset < 17; ++offset) {
        EXPECT_EQ(sequence.lineAt(offset), lineAt[offset]) << offset;
    }
    EXPECT_EQ(sequence.firstLineOf(3), 2u);
    EXPECT_EQ(sequence.firstByteOf(3), 11u);
    EXPECT_EQ(sequence.total(), 33);
}

TEST(LogSequences, TakeInPartsThatGrewInPlace) {
    const auto first = logOf("1 a\r\n");
    const auto second = logOf("2 b\r\n");
    LogSequence sequence({first, second});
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

TEST(Overviews, SumEachCharactersLogsAndTheRestAndAll) {
    const auto alpha = logOf("100 a\r\nno number\r\n5 a\r\n");
    const auto alphaSub = logOf("7 nested\r\n");
    const auto beta = logOf("");
    const auto zero = logOf("20 zero\r\n");
    const auto bad = logOf("3000000000 too much\r\n");
    const Overview overview = summarize({alpha.get(), alphaSub.get(), zero.get(), beta.get()},
                                        {0, 0, std::nullopt, 2}, 3);
    ASSERT_EQ(overview.characters.size(), 3u);
    EXPECT_EQ(overview.characters[0].sales, 3u);
    EXPECT_EQ(overview.characters[0].total, 112);
    EXPECT_EQ(overview.characters[1].sales, 0u);
    EXPECT_EQ(overview.characters[1].total, 0);
    EXPECT_EQ(overview.characters[2].sales, 0u);
    ASSERT_TRUE(overview.others);
    EXPECT_EQ(overview.others->total, 20);
    EXPECT_EQ(overview.all.total, 132);
    EXPECT_EQ(overview.all.sales, 4u);
    EXPECT_FALSE(overview.all.error);

    const Overview listedOnly = summarize({alpha.get(), bad.get()}, {0, 1}, 2);
    EXPECT_FALSE(listedOnly.others);
    EXPECT_FALSE(listedOnly.characters[0].error);
    EXPECT_EQ(listedOnly.characters[1].error,
              std::optional<std::string>("'3000000000' is not a valid integer value"));
    EXPECT_EQ(listedOnly.all.error, listedOnly.characters[1].error);
    EXPECT_EQ(listedOnly.all.sales, 3u);
}

}  // namespace
}  // namespace quorvane::shoplog
