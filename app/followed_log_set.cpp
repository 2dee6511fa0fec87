/*
 * Keeps one FollowedLog object per path and shares it among the subscriptions. The subscriptions'
 * logs own these objects, while known_ refers to them only weakly, so a log goes when its last
 * holder lets go. take() gets each log through follow(), hands them to the subscription and then
 * has forgetUnfollowed() clear what expired. giveBack() swaps one log for a fresh object in known_
 * and in the subscriptions alike. logs(), trees() and watchedPaths() are worked out from the
 * subscribers at each call.
 */
#include "app/followed_log_set.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "common/file_system.h"

namespace quorvane::app {

FollowedLogSet::FollowedLogSet(FailureLedger& failures, std::vector<LogSubscription*> subscribers)
    : failures_(failures), subscribers_(std::move(subscribers)) {}

std::shared_ptr<shoplog::FollowedLog> FollowedLogSet::follow(const std::string& path) {
    const auto found = known_.find(path);
    if (found != known_.end()) {
        // An entry may outlast its log until the next forgetUnfollowed(); lock() then gives null
        // and a new log takes over the entry.
        if (auto log = found->second.lock()) {
            return log;
        }
    }
    auto log = std::make_shared<shoplog::FollowedLog>(path);
    known_[path] = log;
    return log;
}

// The new logs are gathered while the subscription still holds its old ones, so shared ones stay
// alive to be found. Going from {a, b} to {b, c}, b is reused, c is made, and a expires once logs
// is replaced, unless it is held elsewhere; forgetUnfollowed() must therefore come last.
void FollowedLogSet::take(LogSubscription& subscription, std::vector<std::string> paths) {
    std::vector<std::shared_ptr<shoplog::FollowedLog>> logs;
    logs.reserve(paths.size());
    for (const std::string& path : paths) {
        logs.push_back(follow(path));
    }
    subscription.paths = std::move(paths);
    subscription.logs = std::move(logs);
    forgetUnfollowed();
}

void FollowedLogSet::forgetUnfollowed() {
    std::erase_if(known_, [](const auto& entry) { return entry.second.expired(); });
    // Asks known_ which paths remain, so the expired entries have to be erased first.
    failures_.forgetLogsBut([this](const std::string& path) { return known_.contains(path); });
}

void FollowedLogSet::giveBack(const shoplog::FollowedLog& log) {
    const std::string path = log.path();
    // Made directly, as follow() would return the old log while it is still held.
    const auto fresh = std::make_shared<shoplog::FollowedLog>(path);
    // Holds log until every subscriber holds the fresh one.
    const std::shared_ptr<shoplog::FollowedLog> old = known_[path].lock();
    known_[path] = fresh;
    for (LogSubscription* subscriber : subscribers_) {
        for (auto& held : subscriber->logs) {
            if (held.get() == &log) {
                held = fresh;
            }
        }
    }
}

std::vector<shoplog::FollowedLog*> FollowedLogSet::logs() const {
    std::vector<shoplog::FollowedLog*> logs;
    std::unordered_set<const shoplog::FollowedLog*> seen;
    for (const LogSubscription* subscriber : subscribers_) {
        for (const auto& log : subscriber->logs) {
            // insert() reports true only for the first sight of a log: subscribers holding {a, b}
            // and {b, c} give a, b, c. Empty slots are passed over.
            if (log && seen.insert(log.get()).second) {
                logs.push_back(log.get());
            }
        }
    }
    return logs;
}

std::vector<common::PrefsTree> FollowedLogSet::trees() const {
    std::vector<common::PrefsTree> trees;
    for (const LogSubscription* subscriber : subscribers_) {
        if (subscriber->followsTree() &&
            std::find(trees.begin(), trees.end(), *subscriber->tree) == trees.end()) {
            trees.push_back(*subscriber->tree);
        }
    }
    return trees;
}

FileWatch::Paths FollowedLogSet::watchedPaths() const {
    FileWatch::Paths paths;
    const std::vector<shoplog::FollowedLog*> followed = logs();
    for (const shoplog::FollowedLog* log : followed) {
        // A log whose read failed is there all the same, and read again when it changes.
        if (log->exists() || failures_.failed(log->path())) {
            paths.files.push_back(log->path());
        }
    }
    // A file that does not exist yet can be noticed only through its folder, so this loop has no
    // condition. Two logs in one folder list it twice.
    for (const shoplog::FollowedLog* log : followed) {
        paths.folders.push_back(common::folderOf(log->path()));
    }
    for (const LogSubscription* subscriber : subscribers_) {
        if (subscriber->followsTree()) {
            paths.trees.push_back(common::resolvePath(subscriber->tree->folder));
        }
    }
    return paths;
}

}  // namespace quorvane::app
