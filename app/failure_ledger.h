#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "common/file_system.h"

namespace quorvane::app {

// The failures the follower of the logs has told already, so that each is told once: what failed
// is told of again only after it has gone right in between. Three kinds are kept apart, as each
// goes right on its own: a log's read (kept with its file's stamp then, so that a log whose file
// did not change since is not read again), the walks for logs that came or went, and the rest of
// a look. Knows nothing of the error boxes; reads only the stamps of failed logs' files.
class FailureLedger {
  public:
    // The read of the log at path failed other than by its file. True when that is news: it had
    // not failed so since it last read.
    bool logFailed(const std::string& path);
    // The log at path read.
    void logRead(const std::string& path);
    // The last read of the log at path failed.
    bool failed(const std::string& path) const;
    // The last read of the log at path failed and its file has not changed since: a read now
    // would fail alike.
    bool unchangedSinceFailure(const std::string& path) const;
    // Forgets the failed reads of the logs no longer followed.
    void forgetLogsBut(const std::function<bool(const std::string& path)>& followed);

    // A walk failed: true when that is news (the walk taken last did not fail).
    bool walkFailed();
    // A walk's logs were taken.
    void walkSucceeded();

    // A look failed outside any one log's read: true when that is news, the first such failure
    // since a look ended without one.
    bool lookFailed();
    // A look ended without such a failure.
    void lookSucceeded();

  private:
    // Logs whose last read failed, by path, with the file's stamp then.
    std::unordered_map<std::string, common::FileStamp> failedReads_;
    bool walkFailed_ = false;
    bool lookFailed_ = false;
};

}  // namespace quorvane::app
