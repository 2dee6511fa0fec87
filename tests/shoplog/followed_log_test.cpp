#include "shoplog/followed_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.h"
#include "common/integer.h"
#include "tests/shoplog/log_lines.h"
#include "tests/support/temp_dir.h"

namespace quorvane::shoplog {
namespace {

using Lines = std::vector<std::string>;
using testing::errorOf;
using testing::linesOf;
namespace fs = std::filesystem;

// A log file in a temporary folder, written as the game writes it: appended to in place.
class FollowedLogTest : public ::testing::Test {
  protected:
    void write(std::string_view bytes) { dir.writeFile("Playershoplog.html", bytes); }

    void append(std::string_view bytes) { dir.appendFile("Playershoplog.html", bytes); }

    std::string path() const { return (dir.path() / "Playershoplog.html").string(); }

    // What a click shows of the file now: a read of the whole file, filtered.
    static std::unique_ptr<ShopLog> freshRead(const std::string& path,
                                              const LineFilter& filter = {}) {
        ShopLog all;
        all.appendFile(path);
        auto shown = std::make_unique<ShopLog>();
        filter.appendMatching(all, 0, all.lineCount(), *shown);
        return shown;
    }

    // The followed log shows what a fresh read shows: lines, total or its error, and sales.
    void expectAsFresh(const FollowedLog& log, const LineFilter& filter = {}) {
        const auto freshLog = freshRead(path(), filter);
        const ShopLog& fresh = *freshLog;
        // shown() is compared, not lines(), so the filter passed here must be the one the log was
        // last given.
        EXPECT_EQ(linesOf(*log.shown()), linesOf(fresh));
        EXPECT_EQ(log.shown()->bytes(), fresh.bytes());
        EXPECT_EQ(errorOf(*log.shown()), errorOf(fresh));
        // total() throws when a number is too large, so it is asked for only when the fresh read
        // has one. With an error on both sides, the messages compared above stand in for it.
        if (errorOf(fresh).empty()) {
            EXPECT_EQ(log.shown()->total(), fresh.total());
        }
        EXPECT_EQ(log.shown()->sales(), fresh.sales());
    }

    // GoogleTest makes a new fixture for each test, so no log file is left over from another.
    // Inside quorvane, testing means quorvane::testing, hence the leading :: on GoogleTest's own
    // names.
    testing::TempDir dir;
    LineFilter none;
};

// A whole read would find the X where the first line's opening markup began, and the line would no
// longer show as "100 credits: Nano Crystal". That it stays as it was proves the old bytes were
// not read again.
TEST_F(FollowedLogTest, AppendedLinesAreAppendedAndOnlyTheNewBytesAreRead) {
    const std::string earlier(100, 'e');
    write("<div indent=wrapped>100 credits: Nano Crystal</div>\r\n" + earlier + "\r\n");
    FollowedLog log(path());
    log.load(none);
    ASSERT_EQ(linesOf(log.lines()), (Lines{"100 credits: Nano Crystal", earlier}));

    // The first byte, long before where the read stopped, changes in place, and lines are
    // appended: only what was appended is read.
    {
        std::fstream file(path(), std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(0);
        file.write("X", 1);
    }
    append("<div indent=wrapped>20 credits: Soul Fragment</div>\r\n3 more\r\n");
    // Changed long enough ago that its change time tells any later change: a look does not read
    // it whole again, as it does a log changed within the last 2 s.
    fs::last_write_time(path(), fs::last_write_time(path()) - std::chrono::minutes(1));
    const FollowedLog::Update update = log.update(none);

    EXPECT_FALSE(update.failed);
    ASSERT_TRUE(update.change);
    // Positions are in the shown text, where markup is gone and a line ends in a single LF. The
    // first two lines take 25 + 1 and 100 + 1 bytes, so the new text starts at byte 127; it adds
    // 25 + 1 and 6 + 1.
    EXPECT_EQ(*update.change, (LinesChange{.firstLine = 2,
                                           .removedLines = 0,
                                           .insertedLines = 2,
                                           .firstByte = 26 + 101,
                                           .removedBytes = 0,
                                           .insertedBytes = 26 + 7}));
    EXPECT_EQ(linesOf(log.lines()),
              (Lines{"100 credits: Nano Crystal", earlier, "20 credits: Soul Fragment", "3 more"}));
    EXPECT_EQ(log.lines().total(), 123);
    EXPECT_EQ(log.lines().sales(), 3u);
    // This second look is the one that needs the older change time: a whole read would bring in
    // the X and report a change.
    EXPECT_FALSE(log.update(none).change);
}

// A CR ends a line by itself, but an LF right after it belongs to the same break, even when it
// arrives at a later look. So "\r" and then "\n9 b\r" end "7 half done" once, while the "c" after
// the next CR starts a line of its own.
TEST_F(FollowedLogTest, HalfWrittenLastLineShowsAsAFreshReadAndIsReplacedWhenItGrows) {
    struct Step {
        std::string_view appended;
        Lines lines;
    };
    // Each row appends to the file of the rows before it.
    const Step steps[] = {
        {"5 a\r\n<div indent=wrapped>7 ha", {"5 a", "7 ha"}},
        {"lf done</div>", {"5 a", "7 half done"}},
        {"\r", {"5 a", "7 half done"}},
        {"\n9 b\r", {"5 a", "7 half done", "9 b"}},
        {"c\r\n", {"5 a", "7 half done", "9 b", "c"}},
        {"\r", {"5 a", "7 half done", "9 b", "c", ""}},
        {"\r\n", {"5 a", "7 half done", "9 b", "c", "", ""}},
    };
    write("");
    FollowedLog log(path());
    log.load(none);
    for (const Step& step : steps) {
        append(step.appended);
        (void)log.update(none);
        EXPECT_EQ(linesOf(log.lines()), step.lines) << ::testing::PrintToString(step.appended);
        expectAsFresh(log);
    }
}

TEST_F(FollowedLogTest, UnfinishedLastLineIsKeptAsReadAndOnlyWhatIsAddedToItIsRead) {
    // Longer than the bytes around where a read stopped that the next one compares.
    const std::string earlier(300, 'e');
    write("5 a\r\n7 " + earlier);
    FollowedLog log(path());
    log.load(none);
    // A byte far before where the read stopped changes in place, and the line grows: only what
    // was added is read, the line is not read again.
    {
        std::fstream file(path(), std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(5);
        file.write("8", 1);
    }
    append(" more");
    // The change time is still recent here: a log that grew is continued all the same, without a
    // whole read.
    const FollowedLog::Update update = log.update(none);
    EXPECT_EQ(linesOf(log.lines()), (Lines{"5 a", "7 " + earlier + " more"}));
    ASSERT_TRUE(update.change);
    // "5 a" and its LF fill bytes 0 to 3. The open last line counts with an LF although the file
    // has none yet: 302 + 1 bytes go, and with " more" 307 + 1 come.
    EXPECT_EQ(*update.change, (LinesChange{.firstLine = 1,
                                           .removedLines = 1,
                                           .insertedLines = 1,
                                           .firstByte = 4,
                                           .removedBytes = 303,
                                           .insertedBytes = 308}));
    // 5 + 7 from the text already held. Had the line been read again, the 8 would make it 13.
    EXPECT_EQ(log.lines().total(), 12);
}

// What is shown can shrink as the file grows: "<div indent=wrapped" is plain text until its ">"
// arrives and turns it into markup, which disappears. A look after every byte meets each such
// moment.
TEST_F(FollowedLogTest, LastLineGrowingByteByByteShowsAsAFreshReadAtEveryByte) {
    // Markup begun, completed, nested and broken off at the line's end; CR LF cut between looks.
    const std::string_view lines[] = {
        "<div indent=wrapped>1205824 credits: Dread Loch Chain</div>\r\n",
        "x<div indent=wrapped>y</div>z</div>9\r\n",
        "<div indent=<div indent=wrapped>wrapped> 3\r",
        "</d</div>iv> 4</d<div indent=wrapped>iv>\n",
        "<div indent=wrapped<div indent=wrapped>>5</div</div>>\r\n",
        "2147483647</div>2147483648<<</div\n",
        "<<<<div indent=wrapped>>>",
    };
    write("");
    FollowedLog log(path());
    log.load(none);
    for (const std::string_view line : lines) {
        for (const char c : line) {
            append(std::string(1, c));
            (void)log.update(none);
            expectAsFresh(log);
            // expectAsFresh only records failures, so the loop stops itself before one wrong byte
            // is reported again at the following ones.
            if (HasFailure()) {
                FAIL() << "after " << ::testing::PrintToString(testing::readFileBytes(path()));
            }
        }
    }
}

// "7 x<d" contains the text, but once its markup is complete only "7 xy" is left and the line must
// go. " <di" brings it back, "v indent=wrapped>" takes it away, and "<d" brings it back again.
// Matching just the added bytes would miss this.
TEST_F(FollowedLogTest, FilterFollowsALastLineWhoseHitAMarkupBegunAtItsEndMayTakeAway) {
    struct Step {
        std::string_view appended;
        Lines shown;
    };
    // Each row appends to the file of the rows before it.
    const Step steps[] = {
        {"5 <d\r\n7 x<d", {"5 <d", "7 x<d"}}, {"iv indent=wrapped>y", {"5 <d"}},
        {" <di", {"5 <d", "7 xy <di"}},       {"v indent=wrapped>", {"5 <d"}},
        {"<d\r\n", {"5 <d", "7 xy <d"}},
    };
    write("");
    const LineFilter filter("<D");
    FollowedLog log(path());
    log.load(filter);
    for (const Step& step : steps) {
        append(step.appended);
        (void)log.update(filter);
        EXPECT_EQ(linesOf(*log.shown()), step.shown) << ::testing::PrintToString(step.appended);
        expectAsFresh(log, filter);
    }
}

// "6" grows to "60 b", so 1 + 1 bytes go and 4 + 1 come. The 6 has to leave the total before the
// 60 is counted: 5 + 60, not 71.
TEST_F(FollowedLogTest, GrowingLastLineIsReportedAsReplaced) {
    write("5 a\r\n6");
    FollowedLog log(path());
    log.load(none);
    append("0 b\r\n");
    const FollowedLog::Update update = log.update(none);
    ASSERT_TRUE(update.change);
    EXPECT_EQ(*update.change, (LinesChange{.firstLine = 1,
                                           .removedLines = 1,
                                           .insertedLines = 1,
                                           .firstByte = 4,
                                           .removedBytes = 2,
                                           .insertedBytes = 5}));
    EXPECT_EQ(log.lines().total(), 65);
}

TEST_F(FollowedLogTest, ShrunkReplacedOrRewrittenLogIsReadAgainWhole) {
    const std::string_view first = "10 a\r\n20 b\r\n30 c\r\n";
    const auto replaceFile = [&](std::string_view bytes) {
        dir.writeFile("new.html", bytes);
        fs::rename(dir.path() / "new.html", path());
    };
    // Used with bytes of the same size, so the size does not give the rewrite away. The change
    // time is moved on by 1 s because two writes close together could otherwise share one.
    const auto rewriteInPlace = [&](std::string_view bytes) {
        const auto modified = fs::last_write_time(path());
        write(bytes);
        fs::last_write_time(path(), modified + std::chrono::seconds(1));
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        Lines lines;
    };
    // In the last case the file grows from 18 bytes to 20, which by size alone looks like an
    // append. What tells it apart is that the bytes before the 18th are no longer those that were
    // read.
    const Case cases[] = {
        {"shrunk", [&] { write("1 x\r\n"); }, {"1 x"}},
        {"emptied", [&] { write(""); }, {}},
        {"replaced by a longer file",
         [&] { replaceFile("7 y\r\n10 a\r\n20 b\r\n30 c\r\n"); },
         {"7 y", "10 a", "20 b", "30 c"}},
        {"replaced by one of the same size",
         [&] { replaceFile("11 a\r\n22 b\r\n33 c\r\n"); },
         {"11 a", "22 b", "33 c"}},
        {"rewritten in place at the same size",
         [&] { rewriteInPlace("12 a\r\n24 b\r\n36 c\r\n"); },
         {"12 a", "24 b", "36 c"}},
        {"emptied and written longer before the next look",
         [&] { write("9 x\r\n9 y\r\n9 z\r\n9 w\r\n"); },
         {"9 x", "9 y", "9 z", "9 w"}},
    };
    for (const Case& c : cases) {
        write(first);
        FollowedLog log(path());
        log.load(none);
        c.change();
        const FollowedLog::Update update = log.update(none);
        EXPECT_EQ(linesOf(log.lines()), c.lines) << c.what;
        ASSERT_TRUE(update.change) << c.what;
        EXPECT_EQ(update.change->firstLine, 0u) << c.what;
        EXPECT_EQ(update.change->removedLines, 3u) << c.what;
        EXPECT_EQ(update.change->insertedLines, c.lines.size()) << c.what;
        expectAsFresh(log);
    }
}

TEST_F(FollowedLogTest, RewriteOfTheSameSizeAndChangeTimeRightAfterAReadIsReadAtTheNextLook) {
    struct Case {
        std::string_view first;
        std::string_view rewritten;
        Lines lines;
    };
    // Complete lines, and a last line still open.
    const Case cases[] = {
        {"10 a\r\n20 b\r\n", "11 a\r\n22 b\r\n", {"11 a", "22 b"}},
        {"10 a\r\n20 b", "10 a\r\n21 c", {"10 a", "21 c"}},
    };
    // Unfiltered, and filtered by a text every line holds.
    const LineFilter everyLine(" ");
    for (const Case& c : cases) {
        for (const LineFilter* filter : {&std::as_const(none), &everyLine}) {
            write(c.first);
            // In whole seconds, as FAT keeps them, where a rewrite within its tick of 2 s keeps
            // the change time.
            const auto modified =
                std::chrono::floor<std::chrono::seconds>(fs::last_write_time(path()));
            fs::last_write_time(path(), modified);
            FollowedLog log(path());
            log.load(*filter);
            write(c.rewritten);
            fs::last_write_time(path(), modified);
            const FollowedLog::Update update = log.update(*filter);
            EXPECT_EQ(linesOf(log.lines()), c.lines) << c.first;
            ASSERT_TRUE(update.change) << c.first;
            EXPECT_EQ(update.change->firstLine, 0u);
            expectAsFresh(log, *filter);

            // Read again, as the change is still too recent to tell, but the same: nothing
            // changes.
            write(c.rewritten);
            fs::last_write_time(path(), modified);
            EXPECT_FALSE(log.update(*filter).change) << c.first;
            EXPECT_EQ(linesOf(log.lines()), c.lines) << c.first;
            expectAsFresh(log, *filter);
            append("5 d\r\n");
            (void)log.update(*filter);
            expectAsFresh(log, *filter);
        }
    }
}

// A missing log is no error: load does not throw, and a look that still finds none reports no
// change. When the file goes, its line is reported as removed and leaves the total.
TEST_F(FollowedLogTest, LogThatAppearsIsReadAndOneThatVanishesShowsNoLines) {
    FollowedLog log(path());
    log.load(none);
    EXPECT_FALSE(log.exists());
    EXPECT_FALSE(log.update(none).change);

    write("4 a\r\n");
    FollowedLog::Update update = log.update(none);
    EXPECT_TRUE(log.exists());
    ASSERT_TRUE(update.change);
    EXPECT_EQ(update.change->insertedLines, 1u);

    fs::remove(path());
    update = log.update(none);
    EXPECT_FALSE(log.exists());
    ASSERT_TRUE(update.change);
    EXPECT_EQ(update.change->removedLines, 1u);
    EXPECT_EQ(log.lines().lineCount(), 0u);
    EXPECT_EQ(log.lines().total(), 0);
}

// The text ends at the first NUL. In the first half load meets it in the middle of the file; in
// the second it is the last byte read, and the log must still know of it when "6 c" arrives at a
// later look.
TEST_F(FollowedLogTest, NulByteEndsTheTextForEveryLaterAppend) {
    write(std::string("4 a\r\n5 b", 8) + std::string(1, '\0') + "6 c\r\n");
    FollowedLog log(path());
    log.load(none);
    append("7 d\r\n");
    (void)log.update(none);
    EXPECT_EQ(linesOf(log.lines()), (Lines{"4 a", "5 b"}));
    expectAsFresh(log);

    // The next look finds 9 bytes where there were 19, so the log starts over and the NUL met
    // before no longer counts.
    write("4 a\r\n");
    append(std::string("5 b", 3) + std::string(1, '\0'));
    (void)log.update(none);
    append("6 c\r\n");
    (void)log.update(none);
    EXPECT_EQ(linesOf(log.lines()), (Lines{"4 a", "5 b"}));
    expectAsFresh(log);
}

#ifndef _WIN32
TEST_F(FollowedLogTest, HugeLogWhoseTextEndsAtANulIsReadOnlyUpToIt) {
    // 40 GB, a hole of NULs after one line: more than the memory of most machines.
    if (!testing::writeSparseFile(path(), "5 a\r\n", std::uintmax_t{40} << 30)) {
        GTEST_SKIP() << "this file system makes no sparse files";
    }
    FollowedLog log(path());
    log.load(none);
    EXPECT_EQ(linesOf(log.lines()), Lines{"5 a"});
    // Lands behind the hole, past the first NUL, and so stays out of the text.
    append("6 b\r\n");
    const FollowedLog::Update update = log.update(none);
    EXPECT_FALSE(update.failed);
    EXPECT_EQ(linesOf(log.lines()), Lines{"5 a"});
}
#endif

// The looks cut the number in two. 2147483 counts at first, giving 5 + 2147483; the append makes
// it 2147483648, one more than a signed 32-bit integer holds. The error has to name the joined
// number, not the digits that were added.
TEST_F(FollowedLogTest, NumberTooLargeInAppendedLinesIsReportedAsAFreshReadReportsIt) {
    write("5 a\r\n2147483");
    FollowedLog log(path());
    log.load(none);
    EXPECT_EQ(log.lines().total(), 2147488);
    append("648 too much\r\n1 b\r\n");
    (void)log.update(none);
    EXPECT_EQ(errorOf(log.lines()), "'2147483648' is not a valid integer value");
    expectAsFresh(log);
}

// load throws, but the log stays usable and without lines. update reports the same trouble through
// failed, and reads the file once it can, with no second call to load.
TEST_F(FollowedLogTest, LogThatCannotBeReadFailsWithoutLinesAndIsTriedAgain) {
    testing::UnreadableFile unreadable(path());
    ASSERT_TRUE(unreadable.ok());
    FollowedLog log(path());
    EXPECT_THROW(log.load(none), common::FileOpenError);
    EXPECT_EQ(log.lines().lineCount(), 0u);
    EXPECT_TRUE(log.update(none).failed);

    unreadable.release();
    write("8 a\r\n");
    const FollowedLog::Update update = log.update(none);
    EXPECT_FALSE(update.failed);
    EXPECT_EQ(linesOf(log.lines()), Lines{"8 a"});
}

TEST_F(FollowedLogTest, FilterShowsMatchingLinesAndFollowsAppendsAndAGrowingLastLine) {
    write("10 Nano Crystal\r\n20 Robot Junk\r\n30 nano");
    const LineFilter nano("NANO");
    FollowedLog log(path());
    log.load(nano);
    EXPECT_EQ(linesOf(*log.shown()), (Lines{"10 Nano Crystal", "30 nano"}));
    EXPECT_EQ(log.shown()->total(), 40);

    append(" Crystal\r\n40 Robot Junk\r\n50 NANO");
    const FollowedLog::Update update = log.update(nano);
    ASSERT_TRUE(update.change);
    EXPECT_EQ(update.change->firstLine, 1u);
    EXPECT_EQ(update.change->removedLines, 1u);
    EXPECT_EQ(update.change->insertedLines, 2u);
    EXPECT_EQ(linesOf(*log.shown()), (Lines{"10 Nano Crystal", "30 nano Crystal", "50 NANO"}));
    expectAsFresh(log, nano);

    // Filters set while a last line is half written keep replacing it as it grows.
    for (const char* text : {"", "robot", "nano", "crystal"}) {
        const LineFilter filter(text);
        // setFilter alone has to bring shown() up to date, before the next look. The open line
        // starts as "50 NANO" and gains " Crystal" each round, so "robot" hides it and the other
        // filters show it.
        log.setFilter(filter);
        expectAsFresh(log, filter);
        append(" Crystal");
        (void)log.update(filter);
        expectAsFresh(log, filter);
    }
}

// A change concerns just what is shown, so none is reported although lines() grows to 3 lines.
// Those kept lines let setFilter show them all without another look.
TEST_F(FollowedLogTest, FilterOfNoLineShowsNothingWhileTheLogGrows) {
    write("5 a\r\n6 ?");
    const LineFilter nothing = LineFilter::matchingNoLine();
    FollowedLog log(path());
    log.load(nothing);
    EXPECT_EQ(log.shown()->lineCount(), 0u);
    append(" more\r\n7 ?\r\n");
    EXPECT_FALSE(log.update(nothing).change);
    EXPECT_EQ(log.shown()->lineCount(), 0u);
    EXPECT_EQ(log.shown()->total(), 0);
    EXPECT_EQ(log.lines().lineCount(), 3u);
    log.setFilter(none);
    EXPECT_EQ(log.shown()->lineCount(), 3u);
}

TEST_F(FollowedLogTest, LogOfManyMegabytesKeepsItsHalfWrittenLastLineForLater) {
    // Large enough to be read ahead on a second thread.
    std::string raw;
    while (raw.size() < 12u << 20) {
        raw += "<div indent=wrapped>1205824 credits: Dread Loch Chain bought by Kamotor</div>\r\n";
    }
    write(raw + "<div indent=wrapped>3 cred");
    FollowedLog log(path());
    log.load(none);
    expectAsFresh(log);
    append("its: Robot Junk</div>\r\n");
    const FollowedLog::Update update = log.update(none);
    ASSERT_TRUE(update.change);
    EXPECT_EQ(update.change->removedLines, 1u);
    EXPECT_EQ(update.change->insertedLines, 1u);
    EXPECT_EQ(log.lines().line(log.lines().lineCount() - 1), "3 credits: Robot Junk");
    expectAsFresh(log);
}

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The process's resident memory, or its peak since resetPeakResident, in KiB.
long residentKb(const std::string& which) {
    std::ifstream status("/proc/self/status");
    std::string key;
    long kb = 0;
    while (status >> key) {
        if (key == which) {
            status >> kb;
        }
        status.ignore(1 << 20, '\n');
    }
    return kb;
}

bool resetPeakResident() {
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5" << std::flush;
    return static_cast<bool>(clearRefs);
}

// Left out under the sanitizers, whose allocators keep what is freed.
TEST_F(FollowedLogTest, FilteredLookThatReadsALongOpenLineAgainHoldsItTwiceAtMost) {
    // Above the size from which every allocation is a mapping of its own, given back when freed.
    constexpr std::size_t kLineBytes = std::size_t{64} << 20;
    {
        std::ofstream out(path(), std::ios::binary);
        const std::string mebibyte(1 << 20, 'x');
        for (std::size_t written = 0; written < kLineBytes; written += mebibyte.size()) {
            out << mebibyte;
        }
    }
    const LineFilter filter("xy");
    FollowedLog log(path());
    log.load(filter);
    append("y");
    // Changed right before the look, as far as it can tell: the next look reads the file again.
    fs::last_write_time(path(), fs::file_time_type::clock::now() + std::chrono::seconds(10));
    ASSERT_TRUE(log.update(filter).change);
    ASSERT_EQ(log.shown()->lineCount(), 1u);
    // The line is held twice now, in the log and in its filtered lines.
    const long before = residentKb("VmRSS:");
    ASSERT_TRUE(resetPeakResident());
    EXPECT_FALSE(log.update(filter).change);
    const long peakAboveKb = residentKb("VmHWM:") - before;
    // Read again a piece at a time, beside the lines: next to nothing more.
    EXPECT_LT(peakAboveKb, 1024) << "the look held " << peakAboveKb / 1024 << " MiB more";
    expectAsFresh(log, filter);
}
#endif

// The seed is fixed and mt19937 yields the same numbers on every platform, so a failure comes back
// at the same round and step.
TEST_F(FollowedLogTest, AgreesWithAFreshReadAfterEveryRandomAppend) {
    // Pieces that cut lines, breaks, markup and numbers anywhere.
    const std::string alphabet = "<div indent=wrapped></div>\r\n\r\n5 7 a\xC4\xE4 NaNo";
    std::mt19937 random(20240611);
    for (int round = 0; round < 40; ++round) {
        write("");
        const LineFilter filter(round % 2 == 0 ? "" : "nano");
        FollowedLog log(path());
        log.load(filter);
        for (int step = 0; step < 30; ++step) {
            std::string piece;
            // 0 to 11 bytes. With 0 the look finds the file unchanged and must leave the lines as
            // they are.
            const int length = static_cast<int>(random() % 12);
            for (int i = 0; i < length; ++i) {
                piece += alphabet[random() % alphabet.size()];
            }
            append(piece);
            (void)log.update(filter);
            expectAsFresh(log, filter);
            if (HasFailure()) {
                FAIL() << "round " << round << " step " << step << " read "
                       << ::testing::PrintToString(testing::readFileBytes(path()));
            }
        }
    }
}

}  // namespace
}  // namespace quorvane::shoplog
