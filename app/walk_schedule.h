#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/file_watch.h"
#include "app/log_subscription.h"
#include "app/shop_log_walk.h"
#include "common/character.h"

namespace quorvane::app {

// Runs the walks of the subscribers' trees off this thread, one at a time, and tells who awaits
// what a walk found: walks begun and subscribers walked on this thread are counted in one epoch,
// so that a walk begun before a subscriber was last walked here found nothing newer for it. Tells
// the watch how long each walk took, wants another walk after one that ran when one was due, and
// makes a look due when a walk has found something to take. Reads only the trees' folders.
class WalkSchedule {
  public:
    // watch outlives the schedule.
    explicit WalkSchedule(FileWatch& watch);

    // Walks tree for its logs on this thread, telling the watch what that took. Throws
    // std::bad_alloc.
    std::vector<std::string> walkHere(const common::PrefsTree& tree);
    // subscriber was just given the logs a walk here found.
    void walkedHere(LogSubscription& subscriber);

    // Starts a walk of the trees, unless there are none; while one runs, another is wanted after
    // it instead. Throws as ShopLogWalk::start; no walk is then under way.
    void start(std::vector<common::PrefsTree> trees);
    // The walk under way, or the one that ended and was not taken, may give subscriber its logs.
    bool awaits(const LogSubscription& subscriber) const;
    // Stops the walk under way when none of subscribers awaits it any more.
    void stopUnawaited(const std::vector<LogSubscription*>& subscribers);
    // What the last walk found, once, when it ended since the last take and was not stopped.
    std::optional<ShopLogWalk::Found> takeFound();

  private:
    void ended(ShopLogWalk::Found found);

    FileWatch& watch_;
    // Counts the walks begun and the subscribers walked on this thread, in order.
    std::uint64_t epoch_ = 0;
    // The trees of the last walk begun off this thread and its epoch; what it found, until it is
    // taken; a walk due while it ran, which comes after it.
    std::vector<common::PrefsTree> walkTrees_;
    std::uint64_t walkEpoch_ = 0;
    std::optional<ShopLogWalk::Found> found_;
    bool walkAgain_ = false;
    // Last, so that it is gone first: what a walk under way finds then goes nowhere.
    ShopLogWalk walk_;
};

}  // namespace quorvane::app
