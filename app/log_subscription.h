#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/character.h"
#include "shoplog/followed_log.h"

namespace quorvane::app {

// One follower of shop logs, such as the view's one character, the view's "Alle" or the overview:
// the logs below a Prefs tree, in the order a walk of the tree finds them, or the one log it was
// given. Its logs are shared with every other follower of the same file (FollowedLogSet).
struct LogSubscription {
    // Called after a look that changed its logs' lines or which logs it has, or that failed in a
    // way that may have; it must not throw but std::bad_alloc. None where the caller learns of
    // the change otherwise.
    std::function<void()> changed;

    // It follows logs; then its tree, when it follows the logs below one.
    bool active = false;
    std::optional<common::PrefsTree> tree;
    std::vector<std::string> paths;
    std::vector<std::shared_ptr<shoplog::FollowedLog>> logs;
    // The epoch at which a walk on this thread last gave it its logs: a walk begun before found
    // nothing newer (WalkSchedule).
    std::uint64_t walkedHereAt = 0;

    // Follows nothing any more; changed stays.
    void unfollow() {
        active = false;
        tree.reset();
        paths = {};
        logs = {};
        walkedHereAt = 0;
    }
    // It follows the logs below a tree.
    bool followsTree() const { return active && tree.has_value(); }
};

}  // namespace quorvane::app
