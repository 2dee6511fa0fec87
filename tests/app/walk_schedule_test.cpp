// The schedule of the walks off the window's thread: who awaits a walk, by the epoch it was
// walked at here; what a walk found taken once, with a look made due; a walk due while one runs
// wanted after it.

#include "app/walk_schedule.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QTest>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/file_watch.h"
#include "app/log_subscription.h"
#include "common/character.h"
#include "common/file_system.h"
#include "tests/app/qt_helpers.h"
#include "tests/support/temp_dir.h"

namespace quorvane::testing {
namespace {

constexpr const char* kOne = "Prefs/Acc/One/Playershoplog.html";
constexpr const char* kTwo = "Prefs/Acc/Two/Playershoplog.html";

class WalkScheduleTest : public ::testing::Test {
  protected:
    WalkScheduleTest() {
        game.writeFile(kOne, "1 sold\r\n");
        other.writeFile(kTwo, "2 sold\r\n");
        // No slow look comes while a test waits for the walk's.
        watch.setPollInterval(600000);
        QObject::connect(&watch, &app::FileWatch::lookDue,
                         [this](bool walk) { looks.push_back(walk); });
    }

    app::LogSubscription following(const common::PrefsTree& followed) {
        app::LogSubscription subscriber;
        subscriber.active = true;
        subscriber.tree = followed;
        return subscriber;
    }

    // The first look the walk's end makes due; whether it was to walk too.
    std::optional<bool> lookAfterTheWalk() {
        if (!QTest::qWaitFor([this] { return !looks.empty(); }, kDeadlineMs)) {
            return std::nullopt;
        }
        return looks.front();
    }
    // A look with a walk comes, at once or when the walk's spacing has passed.
    bool walkSoon() {
        return QTest::qWaitFor(
            [this] { return std::find(looks.begin(), looks.end(), true) != looks.end(); },
            kDeadlineMs);
    }

    TempDir game;
    TempDir other;
    const common::PrefsTree tree = common::prefsTreeOf(game.folder());
    const common::PrefsTree otherTree = common::prefsTreeOf(other.folder());
    app::FileWatch watch;
    std::vector<bool> looks;
    app::WalkSchedule schedule{watch};
};

TEST_F(WalkScheduleTest, AwaitedByTheSubscribersOfItsTreesWalkedHereBeforeItBegan) {
    app::LogSubscription before = following(tree);
    app::LogSubscription after = following(tree);
    app::LogSubscription elsewhere = following(otherTree);
    app::LogSubscription closed = following(tree);
    closed.unfollow();
    schedule.walkedHere(before);
    schedule.start({tree});
    schedule.walkedHere(after);
    EXPECT_TRUE(schedule.awaits(before));
    EXPECT_FALSE(schedule.awaits(after)) << "it has logs newer than the walk's";
    EXPECT_FALSE(schedule.awaits(elsewhere));
    EXPECT_FALSE(schedule.awaits(closed));
    ASSERT_TRUE(lookAfterTheWalk().has_value());
}

TEST_F(WalkScheduleTest, WhatAWalkFoundIsTakenOnceAfterTheLookItMakesDue) {
    EXPECT_FALSE(schedule.takeFound().has_value()) << "before any walk";
    schedule.start({tree, otherTree});
    ASSERT_EQ(lookAfterTheWalk(), std::optional(false));
    std::optional<app::ShopLogWalk::Found> found = schedule.takeFound();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->trees, std::vector<common::PrefsTree>({tree, otherTree}));
    EXPECT_EQ(found->logs, std::vector<std::vector<std::string>>(
                               {{common::resolvePath(game.folder() + nativePath(kOne))},
                                {common::resolvePath(other.folder() + nativePath(kTwo))}}));
    EXPECT_FALSE(schedule.takeFound().has_value()) << "taken twice";
}

TEST_F(WalkScheduleTest, AWalkDueWhileOneRunsIsWantedAfterIt) {
    watch.start();
    schedule.start({tree});
    // Its end is told on this thread, so it still runs.
    schedule.start({tree});
    EXPECT_TRUE(walkSoon());
    EXPECT_TRUE(schedule.takeFound().has_value());
    watch.stop();
}

}  // namespace
}  // namespace quorvane::testing
