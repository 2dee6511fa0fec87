// The live log's walks for logs that came or went, which run off the window's thread: through a
// folder of a file system that hangs, as a network share may, so that a walk is under way for as
// long as the test holds it there.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#ifdef __linux__
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

#include "app/log_follower.h"
#include "app/log_view.h"
#include "common/character.h"
#include "tests/app/hung_folder.h"
#include "tests/app/qt_helpers.h"
#include "tests/support/mounts.h"
#include "tests/support/temp_dir.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

#ifdef __linux__
// Waits, handling the window's events, until the thread with this id has ended.
bool threadEndsSoon(pid_t thread) {
    const fs::path task = "/proc/self/task/" + std::to_string(thread);
    const bool ended = QTest::qWaitFor([&] { return !fs::exists(task); }, kDeadlineMs);
    // Anything it handed to the window's thread arrives now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return ended;
}

constexpr std::string_view kAlpha = "Prefs/Acc/Alpha/Playershoplog.html";
constexpr std::string_view kBeta = "Prefs/Acc/Beta/Playershoplog.html";
constexpr std::string_view kGamma = "Prefs/Acc/Gamma/Playershoplog.html";

// Runs in a child process with a mount namespace of its own: a view of "Alle" over a game folder
// whose first character holds a folder that hangs once the view shows. Each scenario returns what
// differed from the expected, one line each.
class HungWalk {
  public:
    HungWalk() {
        game.writeFile(kAlpha, "1 alpha\r\n");
        game.writeFile(kBeta, "2 beta\r\n");
        game.writeFile("Prefs/Acc/Gamma/prefs.xml", "<prefs/>");
        game.makeFolder("Prefs/Acc/Alpha/Hung");
        view.resize(300, 200);
        view.show();
        // Every poll asks for a walk, so that a second one would start soon if it could.
        follower->setPollInterval(50);
    }

    // Shows "Alle" and, when asked, follows the tree for the overview too; then hangs the
    // folder and has a walk start: a log comes, which only the walk finds. The walk's thread,
    // or 0 when no walk reached the folder.
    pid_t hangAWalk(bool overviewToo) {
        follower->showAll(tree());
        if (overviewToo) {
            follower->followForOverview(tree());
        }
        expect(shownLines(view) == QStringList({"1 alpha", "2 beta"}),
               "shown at the click: " + shown());
        hung = std::make_unique<HungFolder>(game.path() / "Prefs/Acc/Alpha/Hung");
        expect(hung->ok(), "the folder did not hang");
        game.writeFile(kGamma, "3 gamma\r\n");
        const pid_t walker = hung->waitForRequest();
        expect(walker != 0, "no walk reached the folder that hangs");
        expect(walker != ::gettid(), "the walk ran on the window's thread");
        return walker;
    }

    std::string walkThatHangsHoldsUpNoLook();
    std::string followerDestroyedWhileItsWalkHangs();

    // What a walk is no longer wanted for when it ends: the view or the overview is given
    // another log or tree, on which the walk has no bearing.
    enum class Change { ViewShowsACharacter, ViewShowsAnotherTree, OverviewFollowsAnotherTree };
    std::string walkNoLongerWanted(Change change);

    common::PrefsTree tree() const { return common::prefsTreeOf(game.folder()); }

    void expect(bool ok, const std::string& what) {
        if (!ok) {
            problems += what + "\n";
        }
    }

    std::string shown() const { return shownLines(view).join(QStringLiteral(" | ")).toStdString(); }

    bool showsSoon(const QStringList& lines) {
        return QTest::qWaitFor([&] { return shownLines(view) == lines; }, kDeadlineMs);
    }

    TempDir game;
    app::LogView view;
    std::unique_ptr<app::LogFollower> follower = std::make_unique<app::LogFollower>(view);
    std::unique_ptr<HungFolder> hung;
    std::string problems;
};

std::string HungWalk::walkThatHangsHoldsUpNoLook() {
    hangAWalk(true);
    // A log that grows and one that goes are followed meanwhile; the log that came waits for
    // the walk.
    game.appendFile(kAlpha, "4 alpha\r\n");
    fs::remove(game.path() / kBeta);
    expect(showsSoon({"1 alpha", "4 alpha"}), "shown while the walk hangs: " + shown());
    expect(follower->overviewLogPaths().size() == 2, "the overview's logs changed meanwhile");
    expect(!hung->requestWaiting(), "a second walk began while the first hung");

    // What it finds reaches the view, which still awaits it, though the overview is closed.
    follower->stopFollowingForOverview();
    hung->release();
    expect(showsSoon({"1 alpha", "4 alpha", "3 gamma"}), "shown after the walk: " + shown());
    return problems;
}

std::string HungWalk::followerDestroyedWhileItsWalkHangs() {
    const pid_t walker = hangAWalk(true);
    follower.reset();
    expect(!hung->letGoByTheDeadline(), "the follower's end waited for the walk");

    // Let go, the walk ends, and what it found reaches no one.
    hung->release();
    expect(threadEndsSoon(walker), "the walk did not end once let go");
    expect(shownLines(view) == QStringList({"1 alpha", "2 beta"}),
           "shown after the walk: " + shown());
    return problems;
}

std::string HungWalk::walkNoLongerWanted(Change change) {
    TempDir other;
    other.writeFile("Prefs/Acc/Other/Playershoplog.html", "5 other\r\n");
    const common::PrefsTree otherTree = common::prefsTreeOf(other.folder());
    const pid_t walker = hangAWalk(change == Change::OverviewFollowsAnotherTree);
    QStringList expected;
    switch (change) {
        case Change::ViewShowsACharacter:
            follower->showCharacter((game.path() / kAlpha).string(), "notice");
            expected = {"1 alpha"};
            break;
        case Change::ViewShowsAnotherTree:
            follower->showAll(otherTree);
            expected = {"5 other"};
            break;
        case Change::OverviewFollowsAnotherTree:
            // The view still follows the tree walked, and takes what the walk found.
            follower->followForOverview(otherTree);
            expected = {"1 alpha", "2 beta", "3 gamma"};
            break;
    }
    hung->release();
    expect(threadEndsSoon(walker), "the walk did not end once let go");
    expect(shownLines(view) == expected, "shown after the walk: " + shown());
    const auto overviewLogs = [&] {
        std::vector<std::string> names;
        for (const std::string& path : follower->overviewLogPaths()) {
            names.push_back(fs::path(path).parent_path().filename().string());
        }
        return names;
    };
    if (change == Change::OverviewFollowsAnotherTree) {
        expect(overviewLogs() == std::vector<std::string>{"Other"},
               "the overview took the walk's logs");
    }

    // The next walk comes all the same, and finds what came to the tree now followed.
    other.writeFile("Prefs/Acc/Later/Playershoplog.html", "6 later\r\n");
    if (change == Change::OverviewFollowsAnotherTree) {
        expect(QTest::qWaitFor(
                   [&] {
                       return overviewLogs() == std::vector<std::string>{"Later", "Other"};
                   },
                   kDeadlineMs),
               "the next walk did not come");
    } else if (change == Change::ViewShowsAnotherTree) {
        expect(showsSoon({"6 later", "5 other"}), "the next walk did not come: " + shown());
    }
    return problems;
}

#endif  // __linux__

TEST(LiveWalkTest, WalkThatHangsHoldsUpNoLookAndWhatItFindsIsShownOnceItEnds) {
#ifdef __linux__
    runInChildBesideAHungFolder<HungWalk>(
        [](HungWalk& walk) { return walk.walkThatHangsHoldsUpNoLook(); });
#else
    GTEST_SKIP() << "the folder that hangs is a FUSE mount, which Windows lacks";
#endif
}

TEST(LiveWalkTest, FollowerDestroyedWhileItsWalkHangsIsGoneAtOnceAndTheWalkEndsQuietly) {
#ifdef __linux__
    runInChildBesideAHungFolder<HungWalk>(
        [](HungWalk& walk) { return walk.followerDestroyedWhileItsWalkHangs(); });
#else
    GTEST_SKIP() << "the folder that hangs is a FUSE mount, which Windows lacks";
#endif
}

#ifdef __linux__
class WalkNoLongerWantedTest : public ::testing::TestWithParam<HungWalk::Change> {};

TEST_P(WalkNoLongerWantedTest, WhatItFindsIsDroppedAndTheNextWalkComes) {
    const HungWalk::Change change = GetParam();
    runInChildBesideAHungFolder<HungWalk>(
        [change](HungWalk& walk) { return walk.walkNoLongerWanted(change); });
}

INSTANTIATE_TEST_SUITE_P(Changes, WalkNoLongerWantedTest,
                         ::testing::Values(HungWalk::Change::ViewShowsACharacter,
                                           HungWalk::Change::ViewShowsAnotherTree,
                                           HungWalk::Change::OverviewFollowsAnotherTree),
                         [](const ::testing::TestParamInfo<HungWalk::Change>& info) {
                             switch (info.param) {
                                 case HungWalk::Change::ViewShowsACharacter:
                                     return std::string("ViewShowsACharacter");
                                 case HungWalk::Change::ViewShowsAnotherTree:
                                     return std::string("ViewShowsAnotherTree");
                                 case HungWalk::Change::OverviewFollowsAnotherTree:
                                     break;
                             }
                             return std::string("OverviewFollowsAnotherTree");
                         });
#endif

}  // namespace
}  // namespace quorvane::testing
