/*
 * Remembers which failures still stand, so that a caller can tell of only the first in a run:
 * noting a failure returns whether it is news, and a success clears the mark.
 */
#include "app/failure_ledger.h"

#include <utility>

namespace quorvane::app {

bool FailureLedger::logFailed(const std::string& path) {
    // Asked before the stamp is stored, since storing adds the path; a repeat returns false but
    // still renews the stamp.
    const bool news = !failedReads_.contains(path);
    failedReads_[path] = common::fileStamp(path);
    return news;
}

void FailureLedger::logRead(const std::string& path) {
    failedReads_.erase(path);
}

bool FailureLedger::failed(const std::string& path) const {
    return failedReads_.contains(path);
}

bool FailureLedger::unchangedSinceFailure(const std::string& path) const {
    const auto failed = failedReads_.find(path);
    return failed != failedReads_.end() && common::fileStamp(path) == failed->second;
}

void FailureLedger::forgetLogsBut(const std::function<bool(const std::string& path)>& followed) {
    std::erase_if(failedReads_, [&](const auto& entry) { return !followed(entry.first); });
}

bool FailureLedger::walkFailed() {
    // exchange hands back the old flag: false means news, true a repeat.
    return !std::exchange(walkFailed_, true);
}

void FailureLedger::walkSucceeded() {
    walkFailed_ = false;
}

bool FailureLedger::lookFailed() {
    return !std::exchange(lookFailed_, true);
}

void FailureLedger::lookSucceeded() {
    lookFailed_ = false;
}

}  // namespace quorvane::app
