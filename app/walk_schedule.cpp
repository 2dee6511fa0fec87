/*
 * Decides when a walk of the trees runs, for whom its result still matters and when the watch
 * should look. start() notes the trees and the epoch, awaits() judges by them, and ended() stores
 * the result until takeFound() hands it out once.
 */
#include "app/walk_schedule.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "discovery/discovery.h"

namespace quorvane::app {

WalkSchedule::WalkSchedule(FileWatch& watch)
    : watch_(watch), walk_([this](ShopLogWalk::Found found) { ended(std::move(found)); }) {}

std::vector<std::string> WalkSchedule::walkHere(const common::PrefsTree& tree) {
    QElapsedTimer cost;
    cost.start();
    std::vector<std::string> paths = discovery::collectShopLogs(tree);
    watch_.walked(std::chrono::milliseconds(cost.elapsed()));
    return paths;
}

void WalkSchedule::walkedHere(LogSubscription& subscriber) {
    subscriber.walkedHereAt = ++epoch_;
}

void WalkSchedule::start(std::vector<common::PrefsTree> trees) {
    if (trees.empty()) {
        return;
    }
    // Checked first, so that walkTrees_ and walkEpoch_ keep describing the walk that runs; the
    // trees given now are dropped.
    if (walk_.running()) {
        walkAgain_ = true;
        return;
    }
    walkTrees_ = trees;
    walkEpoch_ = ++epoch_;
    walk_.start(std::move(trees));
}

bool WalkSchedule::awaits(const LogSubscription& subscriber) const {
    // Walked here at 1, walk begun at 2: 1 < 2, so it is awaited. Walked here again at 3: 3 < 2
    // fails.
    return subscriber.followsTree() && subscriber.walkedHereAt < walkEpoch_ &&
           std::find(walkTrees_.begin(), walkTrees_.end(), *subscriber.tree) != walkTrees_.end();
}

void WalkSchedule::stopUnawaited(const std::vector<LogSubscription*>& subscribers) {
    if (walk_.running() && std::none_of(subscribers.begin(), subscribers.end(),
                                        [this](const LogSubscription* s) { return awaits(*s); })) {
        walk_.stop();
    }
}

std::optional<ShopLogWalk::Found> WalkSchedule::takeFound() {
    return std::exchange(found_, std::nullopt);
}

void WalkSchedule::ended(ShopLogWalk::Found found) {
    try {
        // A stopped walk's time says nothing about a full one, so neither it nor the incomplete
        // logs are passed on. A failed walk is kept, with its exception in failure.
        if (!found.stopped) {
            watch_.walked(found.cost);
            found_ = std::move(found);
        }
        if (std::exchange(walkAgain_, false)) {
            watch_.wantWalk();
        }
        if (found_) {
            watch_.lookNow();
        }
    } catch (const std::exception&) {
        // Out of memory: the next walk tries again.
    }
}

}  // namespace quorvane::app
