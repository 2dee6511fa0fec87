#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#ifdef __linux__
#include <sys/resource.h>
#endif

#include "app/log_follower.h"
#include "app/log_view.h"
#include "app/spare_logs.h"
#include "common/character.h"
#include "common/error.h"
#include "shoplog/line_filter.h"
#include "tests/app/qt_helpers.h"
#include "tests/support/temp_dir.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

// A shown view followed over a game folder of its own.
class LiveLogTest : public ::testing::Test {
  protected:
    LiveLogTest() {
        view.resize(300, 200);
        view.show();
        QObject::connect(&follower, &app::LogFollower::refreshed, [this] { ++looks; });
    }

    void write(std::string_view relative, std::string_view bytes) {
        game.writeFile(relative, bytes);
    }

    void append(std::string_view relative, std::string_view bytes) {
        game.appendFile(relative, bytes);
    }

    std::string logPath(std::string_view relative) const {
        return (game.path() / fs::path(relative)).string();
    }

    // Waits, without clicking, until the view shows these lines; false at the deadline.
    bool showsSoon(const QStringList& lines) {
        return QTest::qWaitFor([&] { return shownLines(view) == lines; }, kDeadlineMs);
    }

    TempDir game;
    app::LogView view;
    app::LogFollower follower{view};
    int looks = 0;
};

constexpr std::string_view kAlpha = "Prefs/Acc/Alpha/Playershoplog.html";

TEST_F(LiveLogTest, AppendedLinesAreShownWithoutAClickAndTheTotalFollows) {
    write(kAlpha, "<div indent=wrapped>100 credits: Nano Crystal</div>\r\n");
    follower.showCharacter(logPath(kAlpha), "Der Char Alpha hat nichts verkauft");
    ASSERT_EQ(shownLines(view), QStringList{"100 credits: Nano Crystal"});

    append(kAlpha, "<div indent=wrapped>20 credits: Robot Junk</div>\r\n");
    EXPECT_TRUE(showsSoon({"100 credits: Nano Crystal", "20 credits: Robot Junk"}))
        << ::testing::PrintToString(shownLines(view));
    EXPECT_EQ(follower.total(), 120);
    EXPECT_GE(looks, 1);
}

TEST_F(LiveLogTest, HalfWrittenLastLineShowsAsAClickShowsItAndIsReplacedWhenItGrows) {
    write(kAlpha, "5 a\r\n7 ha");
    follower.showCharacter(logPath(kAlpha), "notice");
    ASSERT_EQ(shownLines(view), (QStringList{"5 a", "7 ha"}));
    append(kAlpha, "lf\r\n");
    EXPECT_TRUE(showsSoon({"5 a", "7 half"})) << ::testing::PrintToString(shownLines(view));
    EXPECT_EQ(follower.total(), 12);
}

TEST_F(LiveLogTest, ShrunkOrReplacedLogIsReadAgain) {
    write(kAlpha, "1 a\r\n2 b\r\n3 c\r\n");
    follower.showCharacter(logPath(kAlpha), "notice");
    write(kAlpha, "9 z\r\n");
    EXPECT_TRUE(showsSoon({"9 z"})) << ::testing::PrintToString(shownLines(view));

    write("Prefs/Acc/Alpha/new.html", "4 d\r\n5 e\r\n");
    fs::rename(game.path() / "Prefs/Acc/Alpha/new.html", logPath(kAlpha));
    EXPECT_TRUE(showsSoon({"4 d", "5 e"})) << ::testing::PrintToString(shownLines(view));
    // The replacement is followed too.
    append(kAlpha, "6 f\r\n");
    EXPECT_TRUE(showsSoon({"4 d", "5 e", "6 f"})) << ::testing::PrintToString(shownLines(view));
    EXPECT_EQ(follower.total(), 15);
}

TEST_F(LiveLogTest, LogThatAppearsForTheCharacterReplacesTheNoticeAndOneThatGoesBringsItBack) {
    write("Prefs/Acc/Alpha/prefs.xml", "<prefs/>");
    follower.showCharacter(logPath(kAlpha), "Der Char Alpha hat nichts verkauft");
    ASSERT_EQ(shownLines(view), QStringList{"Der Char Alpha hat nichts verkauft"});
    EXPECT_EQ(follower.total(), 0);

    write(kAlpha, "8 first sale\r\n");
    EXPECT_TRUE(showsSoon({"8 first sale"})) << ::testing::PrintToString(shownLines(view));
    EXPECT_EQ(follower.total(), 8);

    fs::remove(logPath(kAlpha));
    EXPECT_TRUE(showsSoon({"Der Char Alpha hat nichts verkauft"}))
        << ::testing::PrintToString(shownLines(view));
    EXPECT_EQ(follower.total(), 0);
}

TEST_F(LiveLogTest, AlleFollowsEveryLogInCollectionOrderAndFindsNewOnes) {
    write(kAlpha, "1 alpha\r\n");
    write("Prefs/Acc/Beta/Playershoplog.html", "2 beta\r\n");
    write("Prefs/Acc/Gamma/prefs.xml", "<prefs/>");
    follower.showAll(common::prefsTreeOf(game.folder()));
    ASSERT_EQ(shownLines(view), (QStringList{"1 alpha", "2 beta"}));

    // A log in the middle of the order grows.
    append(kAlpha, "3 alpha\r\n");
    EXPECT_TRUE(showsSoon({"1 alpha", "3 alpha", "2 beta"}))
        << ::testing::PrintToString(shownLines(view));

    // A log appears in a character's folder, and one in a folder made after the click.
    write("Prefs/Acc/Gamma/Playershoplog.html", "4 gamma\r\n");
    EXPECT_TRUE(showsSoon({"1 alpha", "3 alpha", "2 beta", "4 gamma"}))
        << ::testing::PrintToString(shownLines(view));
    write("Prefs/Acc/Alpha/Chat/deep/Playershoplog.html", "5 deep\r\n");
    EXPECT_TRUE(showsSoon({"1 alpha", "3 alpha", "5 deep", "2 beta", "4 gamma"}))
        << ::testing::PrintToString(shownLines(view));
    EXPECT_EQ(follower.total(), 15);

    fs::remove(game.path() / "Prefs/Acc/Beta/Playershoplog.html");
    EXPECT_TRUE(showsSoon({"1 alpha", "3 alpha", "5 deep", "4 gamma"}))
        << ::testing::PrintToString(shownLines(view));
}

TEST_F(LiveLogTest, LogsOfAlleStayAWhileAfterACharacterSoThatAReturnReadsIntoThem) {
    constexpr std::string_view kBeta = "Prefs/Acc/Beta/Playershoplog.html";
    write(kAlpha, "1 alpha\r\n");
    write(kBeta, "2 beta\r\n");
    const common::PrefsTree tree = common::prefsTreeOf(game.folder());
    // Alpha's lines as "Alle" shows them, once a character is shown in its place.
    const auto alphaAfterACharacter = [&] {
        follower.showAll(tree);
        EXPECT_EQ(shownLines(view), (QStringList{"1 alpha", "2 beta"}));
        const std::weak_ptr<const shoplog::ShopLog> alpha = follower.lines()->parts().at(0);
        follower.showCharacter(logPath(kBeta), "notice");
        EXPECT_EQ(shownLines(view), QStringList{"2 beta"});
        return alpha;
    };
    struct Case {
        std::chrono::milliseconds keptFor;
        bool kept;
    };
    for (const Case c : {Case{std::chrono::seconds(30), true}, Case{{}, false}}) {
        follower.setSparesKeptFor(c.keptFor);
        const std::weak_ptr<const shoplog::ShopLog> alpha = alphaAfterACharacter();
        EXPECT_EQ(alpha.expired(), !c.kept) << c.keptFor.count();
        follower.showAll(tree);
        EXPECT_EQ(shownLines(view), (QStringList{"1 alpha", "2 beta"}));
        if (c.kept) {
            EXPECT_EQ(follower.lines()->parts().at(0), alpha.lock()) << "read into anew";
        }
    }
    // Once the while has passed, their memory goes.
    follower.setSparesKeptFor(std::chrono::milliseconds(50));
    const std::weak_ptr<const shoplog::ShopLog> alpha = alphaAfterACharacter();
    EXPECT_FALSE(alpha.expired());
    EXPECT_TRUE(QTest::qWaitFor([&] { return alpha.expired(); }, kDeadlineMs));
}

TEST(SpareLogs, HoldsEachLogOnceHoweverOftenItIsKept) {
    app::SpareLogs spares;
    const auto log = std::make_shared<shoplog::FollowedLog>("Playershoplog.html");
    for (int i = 0; i < 3; ++i) {
        spares.keep({log, log});
    }
    EXPECT_EQ(log.use_count(), 2);
    spares.clear();
    EXPECT_EQ(log.use_count(), 1);
}

TEST_F(LiveLogTest, SlowLookFindsWhatNoNotificationTells) {
    write(kAlpha, "1 alpha\r\n");
    // Deeper than the folders watched for new logs, and there before the click, so that
    // writing the log changes no watched folder: only the slow look can find it.
    game.makeFolder("Prefs/Acc/Alpha/Chat/Deeper");
    follower.setPollInterval(50);
    follower.showAll(common::prefsTreeOf(game.folder()));
    write("Prefs/Acc/Alpha/Chat/Deeper/Playershoplog.html", "6 unwatched\r\n");
    EXPECT_TRUE(showsSoon({"1 alpha", "6 unwatched"}))
        << ::testing::PrintToString(shownLines(view));
}

TEST_F(LiveLogTest, AppendToALogPastThoseTheSystemWatchesShowsWithoutTheSlowLook) {
    // More logs than the system is asked to watch; the last in the order are not.
    constexpr int kLogs = 1030;
    for (int i = 0; i < kLogs; ++i) {
        write("Prefs/Acc/Char" + std::to_string(10000 + i) + "/Playershoplog.html", "1 sale\r\n");
    }
    follower.setPollInterval(1000000);
    follower.showAll(common::prefsTreeOf(game.folder()));
    ASSERT_EQ(view.lineCount(), static_cast<std::size_t>(kLogs));

    append("Prefs/Acc/Char" + std::to_string(10000 + kLogs - 1) + "/Playershoplog.html",
           "2 late sale\r\n");
    // As in the watch's own test: under Wine a pass over the stamps is slow, and only that the
    // line comes without the slow look counts here.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.lineCount() == kLogs + 1; }, 3 * kDeadlineMs));
    EXPECT_EQ(view.lineText(kLogs), "2 late sale");
    EXPECT_EQ(follower.total(), kLogs + 2);
}

TEST_F(LiveLogTest, FilterAppliesToAppendedLinesAndStaysAcrossClicks) {
    write(kAlpha, "10 Nano Crystal\r\n20 Robot Junk\r\n");
    follower.showCharacter(logPath(kAlpha), "notice");
    follower.setFilter(shoplog::LineFilter("NANO"));
    ASSERT_EQ(shownLines(view), QStringList{"10 Nano Crystal"});
    EXPECT_EQ(follower.total(), 10);

    append(kAlpha, "30 nano crystal\r\n40 Robot Junk\r\n");
    EXPECT_TRUE(showsSoon({"10 Nano Crystal", "30 nano crystal"}))
        << ::testing::PrintToString(shownLines(view));
    EXPECT_EQ(follower.total(), 40);

    follower.showAll(common::prefsTreeOf(game.folder()));
    EXPECT_EQ(shownLines(view), (QStringList{"10 Nano Crystal", "30 nano crystal"}));
    follower.setFilter(shoplog::LineFilter(""));
    EXPECT_EQ(shownLines(view).size(), 4);
}

TEST_F(LiveLogTest, ViewAtTheEndFollowsItAndAScrolledViewStays) {
    std::string lines;
    for (int i = 0; i < 100; ++i) {
        lines += std::to_string(i) + " sale\r\n";
    }
    write(kAlpha, lines);
    follower.showCharacter(logPath(kAlpha), "notice");
    ASSERT_EQ(view.topLine(), 0u);
    ASSERT_FALSE(view.showsEnd());

    append(kAlpha, "100 sale\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.lineCount() == 101; }, kDeadlineMs));
    EXPECT_EQ(view.topLine(), 0u);

    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(view.showsEnd());
    const std::size_t top = view.topLine();
    append(kAlpha, "101 sale\r\n102 sale\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.lineCount() == 103; }, kDeadlineMs));
    EXPECT_EQ(view.topLine(), top + 2);
    EXPECT_TRUE(view.showsEnd());
}

TEST_F(LiveLogTest, LogThatCannotBeReadAtTheClickShowsNothingUntilItReads) {
    write("Prefs/Acc/Alpha/prefs.xml", "<prefs/>");
    UnreadableFile unreadable(logPath(kAlpha));
    ASSERT_TRUE(unreadable.ok());
    follower.setPollInterval(50);
    EXPECT_THROW(follower.showCharacter(logPath(kAlpha), "notice"), common::FileOpenError);
    EXPECT_EQ(view.lineCount(), 0u);

    unreadable.release();
    write(kAlpha, "3 readable now\r\n");
    EXPECT_TRUE(showsSoon({"3 readable now"})) << ::testing::PrintToString(shownLines(view));
}

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The sanitizers' allocators end the program where an allocation fails rather than throw, and
// need more address space than a limit leaves: their builds run without this test.

// The address space this process has mapped, in bytes; 0 when the system does not tell.
std::uint64_t mappedBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmSize:")) {
            return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
        }
    }
    return 0;
}

class LiveLogMemoryTest : public LiveLogTest {
  protected:
    // Runs in a child process, its address space limited: a log of "Alle" grows far past what
    // is left. Returns what differed from the expected, one line each.
    std::string lookRunsOutOfMemory();

    // Room left to the address space: what a look needs, and far less than the grown log.
    static constexpr std::uint64_t kRoom = std::uint64_t{64} << 20;

    // Grows the log by three times that room of sale lines: a read stops at no NUL before its
    // end, so it needs more memory than there is. False where it cannot be written.
    bool makeHuge(std::string_view relative) {
        std::string lines;
        for (int i = 0; i < 100000; ++i) {
            lines += "1 grown\r\n";
        }
        std::ofstream log(logPath(relative), std::ios::binary | std::ios::app);
        for (std::uint64_t written = 0; log && written < 3 * kRoom; written += lines.size()) {
            log.write(lines.data(), static_cast<std::streamsize>(lines.size()));
        }
        return static_cast<bool>(log.flush());
    }
};

constexpr std::string_view kBeta = "Prefs/Acc/Beta/Playershoplog.html";

std::string LiveLogMemoryTest::lookRunsOutOfMemory() {
    std::string problems;
    const auto expect = [&](bool ok, const std::string& what) {
        if (!ok) {
            problems += what + "\n";
        }
    };
    const auto shown = [&] { return shownLines(view).join(QStringLiteral(" | ")).toStdString(); };
    QStringList told;
    QObject::connect(&follower, &app::LogFollower::lookFailed,
                     [&](const QString& text) { told << text; });
    write(kAlpha, "1 alpha\r\n");
    write(kBeta, "2 beta\r\n");
    follower.showAll(common::prefsTreeOf(game.folder()));
    const std::weak_ptr<const shoplog::ShopLog> alphaLines = follower.lines()->parts().at(0);
    const std::uint64_t room = mappedBytes() + kRoom;
    const rlimit limit{room, room};
    if (room == kRoom || ::setrlimit(RLIMIT_AS, &limit) != 0 || !makeHuge(kAlpha)) {
        return "no limit to the address space, or no sparse file, here\n";
    }
    const QString alpha = QString::fromStdString(logPath(kAlpha));
    expect(QTest::qWaitFor([&] { return !told.isEmpty(); }, kDeadlineMs), "nothing was told");
    expect(told.size() == 1 && told[0].contains(alpha), "told: " + told.join(" | ").toStdString());
    expect(showsSoon({"2 beta"}), "shown after the failure: " + shown());
    expect(alphaLines.expired(), "the failed log's lines were kept");

    // Tried again when it changes, and not told again; the other log goes on.
    append(kAlpha, "3 alpha\r\n");
    append(kBeta, "3 beta\r\n");
    expect(showsSoon({"2 beta", "3 beta"}), "shown after the second append: " + shown());
    expect(told.size() == 1, "told again: " + told.join(" | ").toStdString());

    // Shown again once it reads, and told of again when it fails once more.
    write(kAlpha, "4 alpha\r\n");
    expect(showsSoon({"4 alpha", "2 beta", "3 beta"}), "shown once it reads: " + shown());
    expect(follower.total() == 9, "total " + std::to_string(follower.total()));
    expect(makeHuge(kAlpha), "the log did not grow again");
    expect(QTest::qWaitFor([&] { return told.size() == 2; }, kDeadlineMs),
           "the second failure was not told");

    // A click reads it whole all the same, and throws the error for the window's error box.
    try {
        follower.showAll(common::prefsTreeOf(game.folder()));
        expect(false, "the click read the grown log");
    } catch (const std::runtime_error& error) {
        expect(QString::fromStdString(error.what()).contains(alpha),
               std::string("the click threw: ") + error.what());
    }
    expect(view.lineCount() == 0, "shown after the failed click: " + shown());
    write(kAlpha, "5 alpha\r\n");
    expect(showsSoon({"5 alpha", "2 beta", "3 beta"}), "shown once it reads: " + shown());
    expect(told.size() == 2, "told: " + told.join(" | ").toStdString());
    return problems;
}

TEST_F(LiveLogMemoryTest, LookThatRunsOutOfMemoryIsToldOnceGivesTheLinesBackAndTheViewGoesOn) {
    // The child starts afresh rather than as a copy of a process that runs Qt.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string problems = lookRunsOutOfMemory();
            std::fputs(problems.c_str(), stderr);
            std::_Exit(problems.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace quorvane::testing
