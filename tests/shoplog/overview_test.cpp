/*
 * Checks how summarize adds up several logs into one row per character, an optional row for the
 * others, and a row for all. Logs and owners are parallel lists: the owner at a position is the
 * character's index, or nullopt for a log that belongs to the others. The tests build small logs
 * in memory and cover sums, numbers too large to count, and null pointers standing for logs that
 * could not be read.
 */
#include "shoplog/overview.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "tests/shoplog/log_lines.h"

namespace quorvane::shoplog {
namespace {

using testing::logOf;

TEST(SummarizingLogs, SumsEachCharactersLogsTheOthersAndAll) {
    const auto alpha = logOf("100 a\r\nno number\r\n5 a\r\n");
    const auto alphaSub = logOf("7 nested\r\n");
    const auto beta = logOf("");
    const auto zero = logOf("20 zero\r\n");
    const auto bad = logOf("3000000000 too much\r\n");
    // Character 1 owns no log and character 2 an empty one; both must still get a row of zeros.
    const Overview overview = summarize({alpha.get(), alphaSub.get(), zero.get(), beta.get()},
                                        {0, 0, std::nullopt, 2}, 3);
    ASSERT_EQ(overview.characters.size(), 3u);
    // Two numbered lines in alpha and one in alphaSub; the line without a number is no sale. The
    // total is 100 + 5 + 7 = 112.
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
    // No owner is nullopt here, so the row is absent rather than zero.
    EXPECT_FALSE(listedOnly.others);
    EXPECT_FALSE(listedOnly.characters[0].error);
    EXPECT_EQ(listedOnly.characters[1].error,
              std::optional<std::string>("'3000000000' is not a valid integer value"));
    // One total that cannot be counted spoils the sum of all, which carries the same message,
    // while alpha's own row stays free of it.
    EXPECT_EQ(listedOnly.all.error, listedOnly.characters[1].error);
    // The line whose number is too large still counts as a sale.
    EXPECT_EQ(listedOnly.all.sales, 3u);
}

TEST(SummarizingLogs, ALogThatCouldNotBeReadMarksItsRowAndAllAndCountsNothing) {
    const auto alpha = logOf("100 a\r\n");
    const auto alphaSub = logOf("7 nested\r\n");
    const auto beta = logOf("20 b\r\n");
    const Overview overview = summarize({alpha.get(), nullptr, beta.get(), nullptr, alphaSub.get()},
                                        {0, 0, 1, std::nullopt, 0}, 2);
    EXPECT_EQ(overview.characters[0].unreadable, 1u);
    EXPECT_EQ(overview.characters[0].sales, 2u);
    EXPECT_EQ(overview.characters[0].total, 107);
    EXPECT_EQ(overview.characters[1].unreadable, 0u);
    // An unreadable log alone is enough to make this row appear.
    ASSERT_TRUE(overview.others);
    EXPECT_EQ(overview.others->unreadable, 1u);
    EXPECT_EQ(overview.others->sales, 0u);
    EXPECT_EQ(overview.all.unreadable, 2u);
    EXPECT_EQ(overview.all.sales, 3u);
    EXPECT_EQ(overview.all.total, 127);
    // Unreadable logs are counted apart from errors, so the total of 100 + 7 + 20 still stands.
    EXPECT_FALSE(overview.all.error);
}

}  // namespace
}  // namespace quorvane::shoplog
