#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/failure_ledger.h"
#include "app/file_watch.h"
#include "app/log_subscription.h"
#include "common/character.h"
#include "shoplog/followed_log.h"

namespace quorvane::app {

// The logs followed, one object for each file however many subscribers follow it, and the one
// list of subscribers; what the file watch is to watch for them. Reads no log.
class FollowedLogSet {
  public:
    // subscribers, in the order their logs are looked at and watched (the view's first, as the
    // system's watches may run short); they outlive the set. failures forgets the logs it forgets.
    FollowedLogSet(FailureLedger& failures, std::vector<LogSubscription*> subscribers);

    const std::vector<LogSubscription*>& subscribers() const { return subscribers_; }

    // The log at path: the one followed already, or a new one.
    std::shared_ptr<shoplog::FollowedLog> follow(const std::string& path);
    // Gives subscription the logs at paths, sharing those followed already, and forgets the logs
    // no one follows any more; leaves the subscription as it was when it throws.
    void take(LogSubscription& subscription, std::vector<std::string> paths);
    // Forgets the logs no one follows any more, and their failed reads.
    void forgetUnfollowed();
    // Puts a fresh, unread log in the place of log wherever it is followed; the old one's lines
    // go once nothing else holds them.
    void giveBack(const shoplog::FollowedLog& log);

    // Every log followed, once, in the subscribers' order.
    std::vector<shoplog::FollowedLog*> logs() const;
    // The trees the subscribers follow, each once, in their order.
    std::vector<common::PrefsTree> trees() const;
    // The logs' files (those that exist, or whose read failed), then their folders, then the
    // trees followed, where new logs would appear.
    FileWatch::Paths watchedPaths() const;

  private:
    FailureLedger& failures_;
    std::vector<LogSubscription*> subscribers_;
    std::unordered_map<std::string, std::weak_ptr<shoplog::FollowedLog>> known_;
};

}  // namespace quorvane::app
