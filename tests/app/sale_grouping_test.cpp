/*
 * Checks when sales are gathered into one notice and when that notice falls due, on a simulated
 * clock without real waiting. A table pairs arrivals with the notices expected from them. The
 * parameterised test plays a row through SaleGrouping, calling takeDue() before add() at a given
 * time, and then compares what came out. A separate test covers clear().
 */
#include "app/sale_grouping.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace quorvane::app {
namespace {

using std::chrono::milliseconds;

// A sale of a character at a time, in milliseconds from the start.
struct Arrival {
    int at;
    const char* character;
    std::int64_t credits;
};

// A notice told: when, how many sales, their credits and characters.
struct Told {
    int at;
    std::size_t sales;
    std::int64_t credits;
    std::vector<std::string> characters;
};

// Arrivals must stand in ascending order at multiples of 100 ms up to 60000. The test compares
// their time with the step for equality, so one at 1950 would never be added and would hold back
// those after it.
struct GroupingCase {
    const char* name;
    std::vector<Arrival> arrivals;
    std::vector<Told> told;
};

class SaleGroupingTable : public ::testing::TestWithParam<GroupingCase> {};

// Steps the time by 100 ms and takes what is due at each step, then adds the sales arriving on
// it, as the notifier's timer comes before a look at the same time.
TEST_P(SaleGroupingTable, TellsTheSalesAsNoticesAtTheirTimes) {
    const GroupingCase& c = GetParam();
    const SaleTime start{};
    SaleGrouping grouping;
    std::vector<Told> told;
    std::size_t next = 0;
    for (int now = 0; now <= 60000; now += 100) {
        // Repeats until nothing more is due, so two notices falling due at the same step would
        // both be recorded.
        while (const auto notice = grouping.takeDue(start + milliseconds(now))) {
            told.push_back({now, notice->sales.size(), notice->credits(), notice->characters()});
        }
        while (next < c.arrivals.size() && c.arrivals[next].at == now) {
            const Arrival& arrival = c.arrivals[next++];
            grouping.add({"log", arrival.character, arrival.credits, "line"},
                         start + milliseconds(now));
        }
    }
    // A different count ends the test here, as the loop below indexes both lists with the same i.
    ASSERT_EQ(told.size(), c.told.size());
    for (std::size_t i = 0; i < told.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(told[i].at, c.told[i].at);
        EXPECT_EQ(told[i].sales, c.told[i].sales);
        EXPECT_EQ(told[i].credits, c.told[i].credits);
        EXPECT_EQ(told[i].characters, c.told[i].characters);
    }
    EXPECT_FALSE(grouping.dueAt().has_value());
}

// Taking before adding decides the edges. In TwoSecondsApartAreTwo the first sale is taken at 2000
// before the second is added, so the second starts its own group, due at 4000. In the stream, the
// ten sales from 0 to 9000 are told at 10000, and the sale arriving at 10000 opens the next group,
// told at 20000 with 5 sales of 2 credits.
const GroupingCase kGroupingCases[] = {
    {"OneSaleIsToldTwoSecondsLater", {{0, "Alpha", 100}}, {{2000, 1, 100, {"Alpha"}}}},
    {"SalesInOneLookAreOne",
     {{0, "Alpha", 100}, {0, "Beta", 20}, {0, "Alpha", 3}},
     {{2000, 3, 123, {"Alpha", "Beta"}}}},
    {"EachWithinTwoSecondsOfTheLastJoins",
     {{0, "Alpha", 1}, {1900, "Beta", 2}, {3800, "Gamma", 4}},
     {{5800, 3, 7, {"Alpha", "Beta", "Gamma"}}}},
    {"TwoSecondsApartAreTwo",
     {{0, "Alpha", 1}, {2000, "Beta", 2}},
     {{2000, 1, 1, {"Alpha"}}, {4000, 1, 2, {"Beta"}}}},
    {"ThreeWithinTenSecondsAreToldEach",
     {{0, "Alpha", 1}, {3000, "Alpha", 2}, {6000, "Alpha", 4}},
     {{2000, 1, 1, {"Alpha"}}, {5000, 1, 2, {"Alpha"}}, {8000, 1, 4, {"Alpha"}}}},
    {"TheFourthWithinTenSecondsWaitsTenSecondsForOthers",
     {{0, "Alpha", 1},
      {3000, "Alpha", 2},
      {6000, "Alpha", 4},
      {9000, "Beta", 8},
      {12000, "Gamma", 16},
      {18000, "Beta", 32}},
     {{2000, 1, 1, {"Alpha"}},
      {5000, 1, 2, {"Alpha"}},
      {8000, 1, 4, {"Alpha"}},
      {19000, 3, 56, {"Beta", "Gamma"}}}},
    {"AQuietTenSecondsEndsTheBusyTime",
     {{0, "Alpha", 1}, {3000, "Alpha", 2}, {6000, "Alpha", 4}, {20000, "Beta", 8}},
     {{2000, 1, 1, {"Alpha"}},
      {5000, 1, 2, {"Alpha"}},
      {8000, 1, 4, {"Alpha"}},
      {22000, 1, 8, {"Beta"}}}},
    {"AStreamIsToldTenSecondsAfterItsFirstSale",
     {{0, "A", 1},
      {1000, "A", 1},
      {2000, "A", 1},
      {3000, "A", 1},
      {4000, "A", 1},
      {5000, "A", 1},
      {6000, "A", 1},
      {7000, "A", 1},
      {8000, "A", 1},
      {9000, "A", 1},
      {10000, "B", 2},
      {11000, "B", 2},
      {12000, "B", 2},
      {13000, "B", 2},
      {14000, "B", 2}},
     {{10000, 10, 10, {"A"}}, {20000, 5, 10, {"B"}}}},
    {"AGroupCountsAsItsSalesForTheBusyTime",
     {{0, "Alpha", 1}, {0, "Beta", 2}, {0, "Gamma", 4}, {4000, "Alpha", 8}},
     {{2000, 3, 7, {"Alpha", "Beta", "Gamma"}}, {14000, 1, 8, {"Alpha"}}}},
};

INSTANTIATE_TEST_SUITE_P(Arrivals, SaleGroupingTable, ::testing::ValuesIn(kGroupingCases),
                         testing::CaseName());

TEST(SaleGroupingTest, ClearForgetsWhatWaitsAndTheBusyTime) {
    const SaleTime start{};
    SaleGrouping grouping;
    for (int i = 0; i < 4; ++i) {
        grouping.add({"log", "Alpha", 1, "line"}, start);
    }
    ASSERT_TRUE(grouping.takeDue(start + milliseconds(2000)));
    grouping.add({"log", "Alpha", 1, "line"}, start + milliseconds(2500));
    grouping.clear();
    EXPECT_FALSE(grouping.dueAt());
    // Had clear() kept the four sales made at 0, this one would fall in the busy time and be due
    // ten seconds later, at 13000, instead of at 5000.
    grouping.add({"log", "Beta", 5, "line"}, start + milliseconds(3000));
    EXPECT_EQ(grouping.dueAt(), start + milliseconds(5000));
}

}  // namespace
}  // namespace quorvane::app
