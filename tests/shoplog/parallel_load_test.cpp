#include "shoplog/parallel_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/error.h"
#include "shoplog/log_sequence.h"
#include "tests/shoplog/log_lines.h"
#include "tests/support/case_name.h"
#include "tests/support/log_files.h"
#include "tests/support/temp_dir.h"

namespace quorvane::shoplog {
namespace {

using testing::errorOf;

// One place in a view's logs: a file of bytes, one that cannot be read, none, or the log of an
// earlier place listed again.
struct LogPlace {
    enum Kind { Bytes, Unreadable, Missing, SameAs } kind = Bytes;
    std::string bytes;
    std::size_t earlier = 0;
};

LogPlace bytes(std::string text) {
    return {LogPlace::Bytes, std::move(text), 0};
}

// count sale lines of the game's markup, the first numbered from, each ending in CR LF.
std::string saleLines(std::size_t count, std::size_t from = 1) {
    std::string text;
    text.reserve(count * 48);
    for (std::size_t i = 0; i < count; ++i) {
        text += "<div indent=wrapped>" + std::to_string(from + i % 997) +
                " credits: Robot Junk</div>\r\n";
    }
    return text;
}

struct LoadCase {
    const char* name;
    std::vector<LogPlace> (*places)();
    const char* filter;
};

const LoadCase kLoadCases[] = {
    {"SeveralLogs",
     [] {
         return std::vector<LogPlace>{bytes(saleLines(50)), bytes("7 a\r\n8 b\n9 c\r10 d\r\n"),
                                      bytes(saleLines(3, 40)), bytes("<b>12</b> bold\r\n")};
     },
     ""},
    {"EmptyLogsAmongOthers",
     [] {
         return std::vector<LogPlace>{bytes(""), bytes(saleLines(20)), bytes(""),
                                      bytes(""), bytes("5 x\r\n"),     bytes("")};
     },
     ""},
    {"OnlyEmptyLogs",
     [] {
         return std::vector<LogPlace>{bytes(""), bytes(""), bytes("")};
     },
     ""},
    {"NoLogs", [] { return std::vector<LogPlace>{}; }, ""},
    {"LogsWithoutAFinalLineBreak",
     [] {
         return std::vector<LogPlace>{bytes("1 a\r\n2 open"), bytes("3 b\r"),
                                      bytes("<div indent=wrapped>4 half"), bytes("5 c")};
     },
     ""},
    {"UnreadableLogInTheMiddle",
     [] {
         std::vector<LogPlace> places;
         for (std::size_t i = 0; i < 12; ++i) {
             places.push_back(bytes(saleLines(100 + i)));
         }
         places[5] = {LogPlace::Unreadable, "", 0};
         places[9] = {LogPlace::Unreadable, "", 0};
         return places;
     },
     ""},
    {"UnreadableFirstLog",
     [] {
         return std::vector<LogPlace>{{LogPlace::Unreadable, "", 0}, bytes(saleLines(10))};
     },
     ""},
    {"MissingLogs",
     [] {
         return std::vector<LogPlace>{
             {LogPlace::Missing, "", 0}, bytes("6 a\r\n"), {LogPlace::Missing, "", 0}};
     },
     ""},
    {"NumberTooLargeInALaterLog",
     [] {
         return std::vector<LogPlace>{bytes("5 a\r\n"), bytes("2147483648 too much\r\n"),
                                      bytes("3 b\r\n99999999999 more\r\n")};
     },
     ""},
    {"LogsListedTwice",
     [] {
         return std::vector<LogPlace>{bytes(saleLines(30)),      {LogPlace::Unreadable, "", 0},
                                      bytes("4 b\r\n"),          {LogPlace::SameAs, "", 0},
                                      {LogPlace::SameAs, "", 1}, {LogPlace::SameAs, "", 2}};
     },
     ""},
    {"Filtered",
     [] {
         return std::vector<LogPlace>{bytes(saleLines(40)), bytes("1 JUNK\r\n2 none\r\n3 junk"),
                                      bytes(""), bytes("robot\r\n")};
     },
     "junk"},
    // Many lines in many logs, and two above the size a second thread reads ahead of the
    // cleaning, so that those threads run beside the readers' own.
    {"HugeLineCounts",
     [] {
         std::vector<LogPlace> places;
         for (std::size_t i = 0; i < 10; ++i) {
             places.push_back(bytes(saleLines(30'000 + i, i)));
         }
         places[2] = bytes(std::string(500'000, '\n') + saleLines(200'000));
         places[7] = bytes(saleLines(220'000) + "1 open at the end");
         return places;
     },
     ""},
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

// The text of what a load threw, naming its type's kind; empty for nothing.
std::string failureOf(const std::exception_ptr& error) {
    if (!error) {
        return {};
    }
    try {
        std::rethrow_exception(error);
    } catch (const common::FileOpenError& failure) {
        return std::string("cannot open: ") + failure.what();
    } catch (const std::exception& failure) {
        return std::string("other: ") + failure.what();
    }
}

// What the view of some logs shows, joined in their order: the bytes, the line count, the total
// or its error, the sales.
struct Joined {
    std::string bytes;
    std::size_t lines = 0;
    std::string total;
    std::size_t sales = 0;

    friend bool operator==(const Joined&, const Joined&) = default;
};

Joined joinedOf(const std::vector<std::shared_ptr<const ShopLog>>& parts) {
    const LogSequence sequence(parts);
    Joined joined{sequence.text(0, sequence.byteCount()), sequence.lineCount(), {}, 0};
    try {
        joined.total = std::to_string(sequence.total());
    } catch (const std::exception& error) {
        joined.total = error.what();
    }
    for (const auto& part : parts) {
        joined.sales += part->sales();
    }
    return joined;
}

class LoadingLogs : public ::testing::TestWithParam<LoadCase> {
  protected:
    void SetUp() override {
        const std::vector<LogPlace> places = GetParam().places();
        firstUnreadable = places.size();
        for (std::size_t i = 0; i < places.size(); ++i) {
            const LogPlace& place = places[i];
            if (place.kind == LogPlace::SameAs) {
                paths.push_back(paths[place.earlier]);
                continue;
            }
            const std::string relative = "Char" + std::to_string(i) + "/Playershoplog.html";
            const std::string path = (dir.path() / testing::nativePath(relative)).string();
            if (place.kind == LogPlace::Bytes) {
                dir.writeFile(relative, place.bytes);
            } else if (place.kind == LogPlace::Unreadable) {
                dir.makeFolder("Char" + std::to_string(i));
                unreadable.push_back(std::make_unique<testing::UnreadableFile>(path));
                ASSERT_TRUE(unreadable.back()->ok());
                firstUnreadable = std::min(firstUnreadable, i);
            }
            paths.push_back(path);
        }
    }

    // A fresh log for each path, the same one where a path comes again.
    std::vector<std::shared_ptr<FollowedLog>> freshLogs() const {
        std::vector<std::shared_ptr<FollowedLog>> logs;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            std::shared_ptr<FollowedLog> log;
            for (std::size_t j = 0; j < i && !log; ++j) {
                if (paths[j] == paths[i]) {
                    log = logs[j];
                }
            }
            logs.push_back(log ? log : std::make_shared<FollowedLog>(paths[i]));
        }
        return logs;
    }

    static std::vector<FollowedLog*> pointersTo(
        const std::vector<std::shared_ptr<FollowedLog>>& logs) {
        std::vector<FollowedLog*> pointers;
        for (const auto& log : logs) {
            pointers.push_back(log.get());
        }
        return pointers;
    }

    // What one thread gives: each log loaded in order; with stopAtFailure, none after the first
    // that throws.
    std::vector<std::exception_ptr> loadedInOrder(
        const std::vector<std::shared_ptr<FollowedLog>>& logs, bool stopAtFailure) const {
        std::vector<std::exception_ptr> errors(logs.size());
        for (std::size_t i = 0; i < logs.size(); ++i) {
            try {
                logs[i]->load(filter);
            } catch (...) {
                errors[i] = std::current_exception();
                if (stopAtFailure) {
                    break;
                }
            }
        }
        return errors;
    }

    // The first place whose load threw, or the count.
    static std::size_t firstFailure(const std::vector<std::exception_ptr>& errors) {
        std::size_t i = 0;
        while (i < errors.size() && !errors[i]) {
            ++i;
        }
        return i;
    }

    // The shown parts of the logs before `end`.
    static std::vector<std::shared_ptr<const ShopLog>> shownBefore(
        const std::vector<std::shared_ptr<FollowedLog>>& logs, std::size_t end) {
        std::vector<std::shared_ptr<const ShopLog>> parts;
        for (std::size_t i = 0; i < end; ++i) {
            parts.push_back(logs[i]->shown());
        }
        return parts;
    }

    testing::TempDir dir;
    std::vector<std::string> paths;
    std::vector<std::unique_ptr<testing::UnreadableFile>> unreadable;
    std::size_t firstUnreadable = 0;
    const LineFilter filter{GetParam().filter};
};

// "Alle" reads its logs at once and stops at the first that fails, in collection order: the logs
// before it show, byte for byte, what one thread reading them in order shows, and the failure is
// the same; logs after it may have been read or not.
TEST_P(LoadingLogs, ShowsWhatOneThreadShowsUpToTheFirstFailure) {
    const auto alone = freshLogs();
    const std::vector<std::exception_ptr> aloneErrors = loadedInOrder(alone, true);
    const std::size_t failed = firstFailure(aloneErrors);
    const Joined expected = joinedOf(shownBefore(alone, failed));
    for (const std::size_t threads :
         {std::size_t{1}, std::size_t{2}, std::size_t{4}, std::size_t{8}, kMostReaders}) {
        SCOPED_TRACE(threads);
        const auto logs = freshLogs();
        const std::vector<std::exception_ptr> errors =
            loadLogs(pointersTo(logs), filter, threads, AfterFailure::SkipLater);
        ASSERT_EQ(errors.size(), logs.size());
        ASSERT_EQ(firstFailure(errors), failed);
        if (failed < logs.size()) {
            EXPECT_EQ(failureOf(errors[failed]), failureOf(aloneErrors[failed]));
        }
        EXPECT_EQ(joinedOf(shownBefore(logs, failed)), expected);
    }
}

// The overview reads every log at once, whatever fails: each log shows what it shows read alone,
// and fails as it fails then.
TEST_P(LoadingLogs, OverviewReadsEveryLogAsOneThreadDoes) {
    const auto alone = freshLogs();
    const std::vector<std::exception_ptr> aloneErrors = loadedInOrder(alone, false);
    for (const std::size_t threads : {std::size_t{2}, std::size_t{8}}) {
        SCOPED_TRACE(threads);
        const auto logs = freshLogs();
        const std::vector<std::exception_ptr> errors =
            loadLogs(pointersTo(logs), filter, threads, AfterFailure::RunAll);
        ASSERT_EQ(errors.size(), logs.size());
        for (std::size_t i = 0; i < logs.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(failureOf(errors[i]), failureOf(aloneErrors[i]));
            EXPECT_EQ(logs[i]->exists(), alone[i]->exists());
            EXPECT_EQ(joinedOf({logs[i]->shown()}), joinedOf({alone[i]->shown()}));
        }
    }
}

// The joined logs before the first that cannot be read are a whole read of each file, one after
// the other.
TEST_P(LoadingLogs, JoinedLogsAreTheWholeReadOfEveryFileBeforeTheFirstFailure) {
    std::vector<std::string> existing;
    for (std::size_t i = 0; i < firstUnreadable; ++i) {
        if (std::filesystem::exists(paths[i])) {
            existing.push_back(paths[i]);
        }
    }
    ShopLog whole;
    testing::appendFiles(whole, existing);
    ShopLog shown;
    filter.appendMatching(whole, 0, whole.lineCount(), shown);

    const auto logs = freshLogs();
    const std::vector<std::exception_ptr> errors =
        loadLogs(pointersTo(logs), filter, readerThreads(), AfterFailure::SkipLater);
    ASSERT_EQ(firstFailure(errors), firstUnreadable);
    const Joined joined = joinedOf(shownBefore(logs, firstUnreadable));
    EXPECT_EQ(joined.bytes, shown.bytes());
    EXPECT_EQ(joined.lines, shown.lineCount());
    EXPECT_EQ(joined.total,
              errorOf(shown).empty() ? std::to_string(shown.total()) : errorOf(shown));
    EXPECT_EQ(joined.sales, shown.sales());
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadingLogs, ::testing::ValuesIn(kLoadCases), testing::CaseName());

// Which jobs throw, and what becomes of the others.
struct JobsCase {
    const char* name;
    std::size_t count;
    std::size_t threads;
    AfterFailure after;
    std::set<std::size_t> throwing;
};

void PrintTo(const JobsCase& c, std::ostream* os) {
    *os << c.name;
}

const JobsCase kJobsCases[] = {
    {"NoJobs", 0, 8, AfterFailure::SkipLater, {}},
    {"OneJobOnThisThread", 1, 8, AfterFailure::SkipLater, {}},
    {"MoreThreadsThanJobs", 3, 16, AfterFailure::RunAll, {}},
    {"ManyJobsOneThread", 1000, 1, AfterFailure::RunAll, {}},
    {"ManyJobsManyThreads", 5000, 8, AfterFailure::RunAll, {}},
    {"EveryJobRunsAfterFailures", 500, 4, AfterFailure::RunAll, {0, 17, 499}},
    {"JobsBeforeTheFirstFailureRun", 2000, 8, AfterFailure::SkipLater, {1500, 1200}},
    {"FirstJobFails", 300, 4, AfterFailure::SkipLater, {0}},
    {"LastJobFails", 300, 4, AfterFailure::SkipLater, {299}},
    {"EveryJobFails", 64, 8, AfterFailure::SkipLater, {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                       11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                                       22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                                                       33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
                                                       44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54,
                                                       55, 56, 57, 58, 59, 60, 61, 62, 63}},
};

class RunningJobs : public ::testing::TestWithParam<JobsCase> {};

// Each job runs once at most, all before runJobs returns; its error comes back at its index.
TEST_P(RunningJobs, RunsEachJobOnceAndGivesBackWhatItThrew) {
    const JobsCase& c = GetParam();
    std::vector<std::atomic<int>> runs(c.count);
    std::atomic<int> running{0};
    const std::vector<std::exception_ptr> errors =
        runJobs(c.count, c.threads, c.after, [&](std::size_t i) {
            ++running;
            ++runs[i];
            --running;
            if (c.throwing.contains(i)) {
                throw std::runtime_error("job " + std::to_string(i));
            }
        });
    EXPECT_EQ(running.load(), 0);
    ASSERT_EQ(errors.size(), c.count);
    const std::size_t first = c.throwing.empty() ? c.count : *c.throwing.begin();
    for (std::size_t i = 0; i < c.count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(runs[i].load(), 1);
        if (c.after == AfterFailure::RunAll || i <= first) {
            EXPECT_EQ(runs[i].load(), 1);
        }
        const bool threw = runs[i].load() == 1 && c.throwing.contains(i);
        EXPECT_EQ(failureOf(errors[i]), threw ? "other: job " + std::to_string(i) : "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RunningJobs, ::testing::ValuesIn(kJobsCases), testing::CaseName());

TEST(ReaderThreads, AreTheCoresWithinTheBound) {
    const std::size_t threads = readerThreads();
    EXPECT_GE(threads, 1u);
    EXPECT_LE(threads, kMostReaders);
}

}  // namespace
}  // namespace quorvane::shoplog
