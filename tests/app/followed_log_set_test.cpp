// The set of logs followed: one object for each file, shared by its subscribers, forgotten when
// none follows it, given back fresh to all of them, and what the watch is to watch for them.

#include "app/followed_log_set.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/failure_ledger.h"
#include "app/log_subscription.h"
#include "common/character.h"
#include "common/file_system.h"
#include "shoplog/line_filter.h"
#include "tests/support/temp_dir.h"

namespace quorvane::testing {
namespace {

// The set is the last member because its initializer takes failures and the addresses of both
// subscriptions. Members are built in order of declaration and destroyed in reverse, so the set
// never outlives what it points to.
class FollowedLogSetTest : public ::testing::Test {
  protected:
    std::string path(const char* name) const { return (game.path() / name).string(); }

    TempDir game;
    app::FailureLedger failures;
    app::LogSubscription first;
    app::LogSubscription second;
    app::FollowedLogSet set{failures, {&first, &second}};
};

TEST_F(FollowedLogSetTest, SubscribersShareTheLogOfOneFileUntilNoneFollowsIt) {
    set.take(first, {path("a.html"), path("b.html")});
    set.take(second, {path("b.html"), path("c.html")});
    // b.html is entry 1 of the first subscription and entry 0 of the second, and both must point
    // to one object. The four paths taken therefore give three logs below.
    EXPECT_EQ(first.logs[1], second.logs[0]);
    std::vector<std::string> followed;
    for (const shoplog::FollowedLog* log : set.logs()) {
        followed.push_back(log->path());
    }
    EXPECT_EQ(followed, std::vector<std::string>({path("a.html"), path("b.html"), path("c.html")}));

    // Weak, so that the test itself does not keep the log of a.html alive; a shared pointer here
    // would stop it from ever expiring.
    const std::weak_ptr<shoplog::FollowedLog> a = first.logs[0];
    failures.logFailed(path("a.html"));
    failures.logFailed(path("b.html"));
    // Unfollowing comes before forgetting: a.html then has no subscriber left, while b.html is
    // still held by the second. Only the failure of the forgotten log goes with it.
    first.unfollow();
    set.forgetUnfollowed();
    EXPECT_TRUE(a.expired());
    EXPECT_FALSE(failures.failed(path("a.html"))) << "the failure of a log no one follows";
    EXPECT_TRUE(failures.failed(path("b.html")));
    EXPECT_EQ(set.follow(path("b.html")), second.logs[0]);
}

TEST_F(FollowedLogSetTest, ALogGivenBackIsFreshForEverySubscriber) {
    game.writeFile("b.html", "1 sold\r\n");
    set.take(first, {path("a.html"), path("b.html")});
    set.take(second, {path("b.html")});
    // Loaded, so that loaded() below can tell the fresh object from this one.
    first.logs[1]->load(shoplog::LineFilter());
    // Holding the old log keeps its address from being reused, so the comparison below means
    // something, and makes the final use count of 1 prove that no one else holds it.
    const std::shared_ptr<shoplog::FollowedLog> old = first.logs[1];

    set.giveBack(*old);
    EXPECT_NE(first.logs[1], old);
    EXPECT_EQ(first.logs[1], second.logs[0]);
    EXPECT_FALSE(first.logs[1]->loaded());
    EXPECT_EQ(set.follow(path("b.html")), first.logs[1]);
    EXPECT_EQ(old.use_count(), 1) << "a subscriber still holds the old log";
}

TEST_F(FollowedLogSetTest, WatchesTheFilesThereOrFailedThenTheirFoldersThenEachTreeFollowed) {
    game.writeFile("Prefs/Acc/One/Playershoplog.html", "1 sold\r\n");
    const common::PrefsTree tree = common::prefsTreeOf(game.folder());
    const std::string there = common::resolvePath(path("Prefs/Acc/One/Playershoplog.html"));
    const std::string missing = path("Prefs/Acc/Two/Playershoplog.html");
    const std::string failed = path("Prefs/Acc/Three/Playershoplog.html");
    first.active = true;
    first.tree = tree;
    set.take(first, {there, missing});
    second.active = true;
    set.take(second, {failed, there});
    // The load of the missing file finds nothing and the ledger is not told of it, so only its
    // folder is expected below. The failed one gets in through the ledger alone.
    for (const auto& log : first.logs) {
        log->load(shoplog::LineFilter());
    }
    failures.logFailed(failed);

    const app::FileWatch::Paths paths = set.watchedPaths();
    // Both subscriptions follow the file that is there, yet it is listed once.
    EXPECT_EQ(paths.files, std::vector<std::string>({there, failed}));
    EXPECT_EQ(paths.folders,
              std::vector<std::string>({(game.path() / "Prefs/Acc/One").string(),
                                        (game.path() / "Prefs/Acc/Two").string(),
                                        (game.path() / "Prefs/Acc/Three").string()}));
    EXPECT_EQ(paths.trees, std::vector<std::string>({common::resolvePath(tree.folder)}));

    second.tree = tree;
    EXPECT_EQ(set.trees(), std::vector<common::PrefsTree>({tree})) << "one walk for both";
}

}  // namespace
}  // namespace quorvane::testing
