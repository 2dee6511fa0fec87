#include "shoplog/followed_log.h"

#include <algorithm>
#include <utility>

#include "common/error.h"

namespace quorvane::shoplog {

FollowedLog::FollowedLog(std::string path)
    : path_(std::move(path)),
      all_(std::make_shared<ShopLog>()),
      filtered_(std::make_shared<ShopLog>()) {}

std::shared_ptr<const ShopLog> FollowedLog::shown() const {
    return filtering_ ? filtered_ : all_;
}

ShopLog& FollowedLog::shownLog() {
    return filtering_ ? *filtered_ : *all_;
}

FollowedLog::Shape FollowedLog::shownShape() const {
    const ShopLog& log = filtering_ ? *filtered_ : *all_;
    return {log.lineCount(), log.bytes().size()};
}

void FollowedLog::clearLines() {
    all_->clear();
    filtered_->clear();
    readEnd_ = 0;
    completeEnd_ = 0;
    before_.clear();
    rest_.clear();
    ended_ = false;
    allBeforeRest_ = all_->mark();
    shownBeforeRest_ = shownLog().mark();
}

void FollowedLog::load(const LineFilter& filter) {
    filtering_ = !filter.empty();
    loaded_ = true;
    failed_ = false;
    clearLines();
    const common::FileStamp before = common::fileStamp(path_);
    exists_ = before.exists;
    readWhole_ = true;
    stamp_ = {};
    if (!exists_) {
        readWhole_ = false;
        return;
    }
    try {
        readOn(filter);
    } catch (const common::NotAFileError&) {
        // Put in the file's place after the look above: no log, as for a path that is not a file.
        clearLines();
        exists_ = false;
        readWhole_ = false;
        return;
    } catch (const common::FileOpenError&) {
        clearLines();
        failed_ = true;
        throw;
    }
    // Replaced before it was opened: the next update reads the file that is there then.
    readWhole_ = !stamp_.sameFile(before);
}

FollowedLog::Update FollowedLog::update(const LineFilter& filter) {
    const common::FileStamp now = common::fileStamp(path_);
    const Shape before = shownShape();
    if (!now.exists) {
        return vanish(before);
    }
    const bool rewritten =
        now.size == readEnd_ && stamp_.size == readEnd_ && now.modified != stamp_.modified;
    // After a NUL byte nothing counts, whatever is appended; any change is read whole.
    const bool endedChanged = ended_ && now != stamp_;
    if (readWhole_ || !exists_ || !now.sameFile(stamp_) || now.size < readEnd_ || rewritten ||
        endedChanged) {
        return reload(filter, before);
    }
    if (ended_ || now.size == readEnd_) {
        failed_ = false;
        return {};
    }
    // The last line read may have grown: it is read again with what follows.
    all_->rollBack(allBeforeRest_);
    shownLog().rollBack(shownBeforeRest_);
    const Shape kept = shownShape();
    bool grown = false;
    try {
        grown = readOn(filter);
    } catch (const common::NotAFileError&) {
        return vanish(before);
    } catch (const common::FileOpenError&) {
        appendRest(filter);
        failed_ = true;
        return {std::nullopt, true};
    }
    if (!grown) {
        // The bytes before where the last read stopped changed: rewritten, not grown.
        return reload(filter, before);
    }
    failed_ = false;
    // Replaced since the look above: the next update reads the file that is there then.
    readWhole_ = !stamp_.sameFile(now);
    return {changeBetween(before, kept, shownShape()), false};
}

FollowedLog::Update FollowedLog::vanish(Shape before) {
    exists_ = false;
    failed_ = false;
    readWhole_ = false;
    stamp_ = {};
    clearLines();
    return {changeBetween(before, {0, 0}, shownShape()), false};
}

FollowedLog::Update FollowedLog::reload(const LineFilter& filter, Shape before) {
    bool failed = false;
    try {
        load(filter);
    } catch (const common::FileOpenError&) {
        failed = true;
    }
    return {changeBetween(before, {0, 0}, shownShape()), failed};
}

void FollowedLog::setFilter(const LineFilter& filter) {
    filtering_ = !filter.empty();
    filtered_->clear();
    if (!filtering_) {
        shownBeforeRest_ = allBeforeRest_;
        return;
    }
    // The lines before the one from rest_, then that one, so that it can be replaced.
    const std::size_t beforeRest = std::min(allBeforeRest_.starts - 1, all_->lineCount());
    filter.appendMatching(*all_, 0, beforeRest, *filtered_);
    shownBeforeRest_ = filtered_->mark();
    filter.appendMatching(*all_, beforeRest, all_->lineCount(), *filtered_);
}

bool FollowedLog::readOn(const LineFilter& filter) {
    const std::size_t firstNew = all_->lineCount();
    // What the last read found around where it stopped must still be there: else the log was
    // rewritten, not grown.
    FileTail tail = all_->appendCompleteLines(path_, completeEnd_, before_ + rest_, before_.size());
    if (tail.changed) {
        return false;
    }
    before_ = std::move(tail.before);
    stamp_ = tail.stamp;
    completeEnd_ = tail.completeEnd;
    ended_ = tail.ended;
    filterFrom(filter, firstNew);
    rest_ = std::move(tail.rest);
    allBeforeRest_ = all_->mark();
    shownBeforeRest_ = shownLog().mark();
    appendRest(filter);
    readEnd_ = completeEnd_ + rest_.size();
    return true;
}

void FollowedLog::appendRest(const LineFilter& filter) {
    if (rest_.empty()) {
        return;
    }
    const std::size_t first = all_->lineCount();
    all_->appendText(rest_);
    if (rest_.find('\0') != std::string::npos) {
        ended_ = true;
    }
    filterFrom(filter, first);
}

void FollowedLog::filterFrom(const LineFilter& filter, std::size_t firstLine) {
    if (filtering_) {
        filter.appendMatching(*all_, firstLine, all_->lineCount(), *filtered_);
    }
}

std::optional<LinesChange> FollowedLog::changeBetween(Shape before, Shape kept, Shape after) {
    LinesChange change{.firstLine = kept.lines,
                       .removedLines = before.lines - kept.lines,
                       .insertedLines = after.lines - kept.lines,
                       .firstByte = kept.bytes,
                       .removedBytes = before.bytes - kept.bytes,
                       .insertedBytes = after.bytes - kept.bytes};
    if (change.empty()) {
        return std::nullopt;
    }
    return change;
}

}  // namespace quorvane::shoplog
