#include "shoplog/followed_log.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

#include "common/error.h"

namespace quorvane::shoplog {

namespace {

// How long after its change time a file may change again with that change time kept: the tick of
// the clock its file system took the time from. A time of whole seconds may be FAT's, which
// counts 2 s, or another file system's that counts seconds; a finer one comes from a clock that
// ticks every few milliseconds.
std::int64_t changeTimeTick(std::int64_t modified) {
    constexpr std::int64_t kSecond = 1'000'000'000;
    return modified % kSecond == 0 ? 2 * kSecond : kSecond / 20;
}

}  // namespace

FollowedLog::FollowedLog(std::string path)
    : path_(std::move(path)),
      all_(std::make_shared<ShopLog>()),
      filtered_(std::make_shared<ShopLog>()) {}

std::shared_ptr<const ShopLog> FollowedLog::shown() const {
    return filtering_ ? filtered_ : all_;
}

const ShopLog& FollowedLog::shownLog() const {
    return filtering_ ? *filtered_ : *all_;
}

FollowedLog::Shape FollowedLog::shownShape() const {
    const ShopLog& log = shownLog();
    return {log.lineCount(), log.bytes().size()};
}

FollowedLog::Shape FollowedLog::keptShape() const {
    const ShopLog& log = shownLog();
    if (!log.lastLineOpen()) {
        return shownShape();
    }
    return {log.lineCount() - 1, log.lineStart(log.lineCount() - 1)};
}

void FollowedLog::clearLines() {
    ++generation_;
    all_->clear();
    filtered_->clear();
    readEnd_ = 0;
    before_.clear();
    ended_ = false;
    tooRecent_ = false;
    openSearched_ = 0;
    openHit_ = false;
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
    } catch (const std::exception&) {
        // Unreadable, or too large: its lines go, and the memory they held.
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
    if (readWhole_ || !exists_ || !now.sameFile(stamp_) || now.size < readEnd_ || endedChanged) {
        return reload(filter, before);
    }
    if (rewritten || (tooRecent_ && now == stamp_)) {
        return recheck(filter, before, now);
    }
    if (ended_ || now.size == readEnd_) {
        failed_ = false;
        return {};
    }
    // A last line still open grows with what follows: it is shown anew.
    const Shape kept = keptShape();
    bool grown = false;
    try {
        grown = readOn(filter);
    } catch (const common::NotAFileError&) {
        return vanish(before);
    } catch (const common::FileOpenError&) {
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

FollowedLog::Update FollowedLog::reload(const LineFilter& filter, Shape before) {
    bool failed = false;
    try {
        load(filter);
    } catch (const common::FileOpenError&) {
        failed = true;
    }
    return {changeBetween(before, {0, 0}, shownShape()), failed};
}

FollowedLog::Update FollowedLog::vanish(Shape before) {
    exists_ = false;
    failed_ = false;
    readWhole_ = false;
    stamp_ = {};
    clearLines();
    return {changeBetween(before, {0, 0}, shownShape()), false};
}

FollowedLog::Update FollowedLog::recheck(const LineFilter& filter, Shape before,
                                         const common::FileStamp& looked) {
    // The file is compared with the lines as it is read, so that a long open line is not held
    // twice; only a file that differs is read whole again.
    // Taken before the read: a change after it lies within the read's time, or later.
    const std::int64_t readStart = common::clockNow();
    FileComparison comparison;
    try {
        comparison = all_->compareWithFile(path_);
    } catch (const common::NotAFileError&) {
        return vanish(before);
    } catch (const common::FileOpenError&) {
        failed_ = true;
        return {std::nullopt, true};
    }
    if (!comparison.same) {
        return reload(filter, before);
    }
    failed_ = false;
    noteRead(std::move(comparison.tail), readStart);
    // Replaced since the look: the next update reads the file that is there then.
    readWhole_ = !stamp_.sameFile(looked);
    return {};
}

void FollowedLog::setFilter(const LineFilter& filter) {
    filtering_ = !filter.empty();
    filtered_->clear();
    openSearched_ = 0;
    openHit_ = false;
    if (filtering_) {
        filter.appendMatching(*all_, 0, all_->lineCount(), *filtered_);
    }
}

bool FollowedLog::readOn(const LineFilter& filter) {
    // A line open before this read is changed by it; the lines after it are new.
    const std::size_t firstChanged =
        all_->lastLineOpen() ? all_->lineCount() - 1 : all_->lineCount();
    const bool wasOpen = all_->lastLineOpen();
    // Taken before the read: a change after it lies within the read's time, or later.
    const std::int64_t readStart = common::clockNow();
    // What the last read found just before where it stopped must still be there: else the log
    // was rewritten, not grown.
    FileTail tail = all_->appendCompleteLines(path_, readEnd_, before_);
    if (tail.changed) {
        return false;
    }
    noteRead(std::move(tail), readStart);
    if (filtering_) {
        filterFrom(filter, firstChanged, wasOpen);
    }
    return true;
}

void FollowedLog::noteRead(FileTail tail, std::int64_t readStart) {
    before_ = std::move(tail.before);
    stamp_ = tail.stamp;
    tooRecent_ = stamp_.modified > readStart - changeTimeTick(stamp_.modified);
    readEnd_ = tail.end;
    ended_ = tail.ended;
}

void FollowedLog::filterFrom(const LineFilter& filter, std::size_t firstLine, bool wasOpen) {
    std::size_t first = firstLine;
    if (wasOpen) {
        const bool shows = openLineShows(filter, firstLine);
        if (filtered_->lastLineOpen()) {
            if (shows) {
                filtered_->followLastLine(*all_, firstLine);
            } else {
                filtered_->dropOpenLine();
            }
        } else if (shows) {
            filtered_->appendLines(*all_, firstLine, firstLine + 1);
        }
        ++first;
    }
    if (first < all_->lineCount() && all_->lastLineOpen()) {
        // A line opened by this read is looked at whole by the filter here, and from then on
        // only where it grows.
        openSearched_ = all_->settledSize(all_->lineCount() - 1);
        openHit_ = filter.matches(all_->line(all_->lineCount() - 1).substr(0, openSearched_));
    }
    filter.appendMatching(*all_, first, all_->lineCount(), *filtered_);
}

bool FollowedLog::openLineShows(const LineFilter& filter, std::size_t line) {
    const std::string_view text = all_->line(line);
    const std::size_t settled = all_->settledSize(line);
    // A hit may end in the bytes after those searched: it starts up to the text's size before.
    const std::size_t overlap = filter.text().empty() ? 0 : filter.text().size() - 1;
    const std::size_t from = openSearched_ > overlap ? openSearched_ - overlap : 0;
    if (!openHit_) {
        openHit_ = filter.matches(text.substr(from, settled - from));
        openSearched_ = settled;
    }
    // A hit in the settled text stays; one in the bytes after may go with them.
    return openHit_ || filter.matches(text.substr(settled > overlap ? settled - overlap : 0));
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
