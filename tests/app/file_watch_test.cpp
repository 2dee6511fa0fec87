#include "app/file_watch.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/qt_helpers.h"
#include "tests/support/temp_dir.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

// No slow poll comes within any test's deadline.
constexpr int kNoPoll = 1000000;

// A watch over a folder of its own, the looks it made due in order (true: with a walk).
class FileWatchTest : public ::testing::Test {
  protected:
    FileWatchTest() {
        QObject::connect(&watch, &app::FileWatch::lookDue,
                         [this](bool walk) { looks.push_back(walk); });
        watch.setPollInterval(kNoPoll);
    }

    // Waits until this many looks were due; false at the deadline.
    bool looksSoon(std::size_t count, int deadlineMs = kDeadlineMs) {
        return QTest::qWaitFor([&] { return looks.size() >= count; }, deadlineMs);
    }

    std::string pathOf(std::string_view relative) const {
        return (folder.path() / fs::path(relative)).string();
    }

    TempDir folder;
    app::FileWatch watch;
    std::vector<bool> looks;
};

// Every other test sets its own interval; this one holds the shipped one to what the README
// promises: a look every two seconds where no notification comes, every half second on Windows.
TEST(FileWatchAsShipped, LooksEveryTwoSecondsOrEveryHalfSecondOnWindows) {
    const app::FileWatch watch;
#ifdef _WIN32
    EXPECT_EQ(watch.pollInterval(), 500);
#else
    EXPECT_EQ(watch.pollInterval(), 2000);
#endif
}

TEST_F(FileWatchTest, SlowPollMakesALookWithAWalkDueWhereNothingTells) {
    watch.setPollInterval(50);
    watch.start();
    ASSERT_TRUE(looksSoon(2));
    EXPECT_TRUE(looks[0]);
    EXPECT_TRUE(looks[1]);
}

TEST_F(FileWatchTest, LookAskedForWhileADialogWaitsOrALookIsUnderWayComesAfterIt) {
    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    watch.lookNow();
    EXPECT_TRUE(looks.empty());
    dialog.hide();
    ASSERT_TRUE(looksSoon(1));

    // Asked for from inside a look, the next one starts when that one has ended.
    bool nested = false;
    bool inLook = false;
    QObject::connect(&watch, &app::FileWatch::lookDue, [&] {
        nested = nested || inLook;
        inLook = true;
        if (looks.size() == 2) {
            watch.lookNow();
        }
        inLook = false;
    });
    watch.lookNow();
    ASSERT_TRUE(looksSoon(3));
    EXPECT_FALSE(nested);
}

TEST_F(FileWatchTest, WriteToAFilePastThoseTheSystemWatchesMakesALookDueWithoutTheSlowPoll) {
    // More files than the system is asked to watch; the last ones are not.
    std::vector<std::string> files;
    for (int i = 0; i < 1030; ++i) {
        files.push_back(folder.writeFile("log" + std::to_string(i), "1\r\n").string());
    }
    watch.watch({.files = files, .folders = {}, .trees = {}});
    watch.start();
    folder.appendFile("log1029", "2\r\n");
    // A pass over a thousand stamps takes seconds under Wine on a loaded machine: what counts is
    // that the look comes without the slow poll, not how soon.
    ASSERT_TRUE(looksSoon(1, 3 * kDeadlineMs));
    EXPECT_FALSE(looks[0]);
}

#ifndef _WIN32
// Windows watches nothing natively: there the slow poll alone makes looks due.

TEST_F(FileWatchTest, WritesToAWatchedFileMakeALookDueWithoutAWalkAndABurstMakesFew) {
    const std::string log = folder.writeFile("a.html", "1\r\n").string();
    watch.watch({.files = {log}, .folders = {}, .trees = {}});
    watch.start();
    // A watcher of the test's own counts what the system tells of each write.
    QFileSystemWatcher told;
    told.addPath(QString::fromStdString(log));
    int notifications = 0;
    QObject::connect(&told, &QFileSystemWatcher::fileChanged, [&] { ++notifications; });
    constexpr int kWrites = 10;
    for (int i = 0; i < kWrites; ++i) {
        folder.appendFile("a.html", "2\r\n");
        ASSERT_TRUE(QTest::qWaitFor([&] { return notifications > i; }, kDeadlineMs));
    }
    ASSERT_TRUE(looksSoon(1));
    EXPECT_LT(looks.size(), static_cast<std::size_t>(kWrites) / 2);
    EXPECT_EQ(looks[0], false);
}

TEST_F(FileWatchTest, FileComingIntoAWatchedTreeMakesALookWithAWalkDueAndNewFoldersAreWatched) {
    folder.makeFolder("Prefs/Acc/Alpha");
    watch.watch({.files = {}, .folders = {}, .trees = {pathOf("Prefs")}});
    watch.start();
    folder.writeFile("Prefs/Acc/Alpha/Playershoplog.html", "1\r\n");
    ASSERT_TRUE(looksSoon(1));
    EXPECT_TRUE(looks[0]);

    // A character's folder made after the watch began is watched from the look on.
    folder.makeFolder("Prefs/Acc/Beta");
    ASSERT_TRUE(looksSoon(2));
    folder.writeFile("Prefs/Acc/Beta/Playershoplog.html", "2\r\n");
    ASSERT_TRUE(looksSoon(3));
    EXPECT_TRUE(looks[2]);
}

#ifndef _WIN32
// Nothing is watched on Windows. The tree's folders are those the core's walk enters: an
// account linked in from elsewhere is one of them.
TEST_F(FileWatchTest, FileComingIntoAnAccountLinkedIntoTheTreeMakesALookDue) {
    folder.makeFolder("Prefs");
    folder.makeFolder("elsewhere/Acc/Alpha");
    fs::create_directory_symlink(folder.path() / "elsewhere" / "Acc",
                                 folder.path() / "Prefs" / "Acc");
    watch.watch({.files = {}, .folders = {}, .trees = {pathOf("Prefs")}});
    watch.start();
    folder.writeFile("elsewhere/Acc/Alpha.txt", "1\r\n");
    ASSERT_TRUE(looksSoon(1));
    EXPECT_TRUE(looks[0]);
}
#endif

TEST_F(FileWatchTest, WalkWaitsTwentyTimesWhatTheLastOneTookWhileTheFilesAreLookedAtAtOnce) {
    const std::string log =
        folder.writeFile("Prefs/Acc/Alpha/Playershoplog.html", "1\r\n").string();
    watch.watch({.files = {log}, .folders = {pathOf("Prefs")}, .trees = {}});
    watch.start();
    constexpr std::chrono::milliseconds kCost{100};
    QElapsedTimer sinceWalk;
    sinceWalk.start();
    watch.walked(kCost);
    folder.makeFolder("Prefs/Other");
    ASSERT_TRUE(looksSoon(1));
    EXPECT_FALSE(looks[0]);
    // A write while the walk waits is looked at without waiting for it.
    folder.appendFile("Prefs/Acc/Alpha/Playershoplog.html", "2\r\n");
    ASSERT_TRUE(looksSoon(2));
    EXPECT_FALSE(looks[1]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return looks.back(); }, kDeadlineMs));
    EXPECT_GE(sinceWalk.elapsed(), app::FileWatch::kWalkSpacing * kCost.count());

    // One wanted once a walk has ended, as when another was due while it ran, waits as long.
    sinceWalk.restart();
    watch.walked(kCost);
    watch.wantWalk();
    const std::size_t before = looks.size();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return looks.size() > before && looks.back(); }, kDeadlineMs));
    EXPECT_GE(sinceWalk.elapsed(), app::FileWatch::kWalkSpacing * kCost.count());
}
#endif

}  // namespace
}  // namespace quorvane::testing
