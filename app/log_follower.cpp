#include "app/log_follower.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "app/log_view.h"
#include "common/error.h"
#include "common/file_system.h"
#include "discovery/discovery.h"

namespace quorvane::app {

namespace {

// The folder a path lies in; empty for a bare name.
std::string folderOf(const std::string& path) {
#ifdef _WIN32
    constexpr std::string_view kSeparators = "\\/";
#else
    constexpr std::string_view kSeparators = "/";
#endif
    const std::size_t separator = path.find_last_of(kSeparators);
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

}  // namespace

LogFollower::LogFollower(LogView& view, QObject* parent)
    : QObject(parent),
      view_(view),
      noticeLines_(std::make_shared<shoplog::ShopLog>()),
      noticeShown_(std::make_shared<shoplog::ShopLog>()),
      sequence_(std::make_shared<shoplog::LogSequence>()) {
    connect(&watch_, &FileWatch::lookDue, this, [this](bool walk) { look(walk); });
}

LogFollower::~LogFollower() = default;

void LogFollower::setPollInterval(int milliseconds) {
    watch_.setPollInterval(milliseconds);
}

void LogFollower::refresh() {
    watch_.lookNow();
}

std::shared_ptr<shoplog::FollowedLog> LogFollower::followedLog(const std::string& path) {
    const auto found = known_.find(path);
    if (found != known_.end()) {
        if (auto log = found->second.lock()) {
            return log;
        }
    }
    auto log = std::make_shared<shoplog::FollowedLog>(path);
    known_[path] = log;
    return log;
}

void LogFollower::forgetUnfollowed() {
    std::erase_if(known_, [](const auto& entry) { return entry.second.expired(); });
}

void LogFollower::showCharacter(const std::string& logPath, const std::string& notice) {
    mode_ = Mode::Character;
    viewAll_ = {};
    // The same file as "Alle" finds, so that the view and the overview share it.
    characterLog_ = followedLog(common::resolvePath(logPath));
    notice_ = notice;
    rebuildNotice();
    loadAndShow([this] { characterLog_->load(filter_); });
}

void LogFollower::showAll(const std::string& gameDir) {
    mode_ = Mode::All;
    characterLog_.reset();
    viewAll_.active = true;
    viewAll_.gameDir = gameDir;
    viewAll_.paths.clear();
    collect(viewAll_);
    takeLogsOf(viewAll_);
    loadAndShow([this] {
        for (const auto& log : viewAll_.logs) {
            log->load(filter_);
        }
    });
}

void LogFollower::loadAndShow(const std::function<void()>& load) {
    showFailed_ = false;
    try {
        load();
    } catch (const common::FileOpenError&) {
        showFailed_ = true;
        showParts();
        startFollowing();
        throw;
    }
    showParts();
    startFollowing();
}

void LogFollower::followForOverview(const std::string& gameDir) {
    overview_.active = true;
    overview_.gameDir = gameDir;
    overview_.paths.clear();
    collect(overview_);
    takeLogsOf(overview_);
    for (const auto& log : overview_.logs) {
        if (!log->loaded()) {
            try {
                log->load(filter_);
            } catch (const common::FileOpenError&) {
                // Empty until a later look reads it.
            }
        }
    }
    startFollowing();
}

void LogFollower::stopFollowingForOverview() {
    overview_ = {};
    startFollowing();
}

bool LogFollower::collect(Collection& collection) {
    QElapsedTimer cost;
    cost.start();
    std::vector<std::string> paths = discovery::collectShopLogs(collection.gameDir);
    watch_.walked(std::chrono::milliseconds(cost.elapsed()));
    if (paths == collection.paths) {
        return false;
    }
    collection.paths = std::move(paths);
    return true;
}

void LogFollower::takeLogsOf(Collection& collection) {
    std::vector<std::shared_ptr<shoplog::FollowedLog>> logs;
    logs.reserve(collection.paths.size());
    for (const std::string& path : collection.paths) {
        logs.push_back(followedLog(path));
    }
    collection.logs = std::move(logs);
    forgetUnfollowed();
}

void LogFollower::rebuildNotice() {
    noticeLines_->clear();
    noticeLines_->appendNotice(notice_);
    noticeShown_->clear();
    filter_.appendMatching(*noticeLines_, 0, noticeLines_->lineCount(), *noticeShown_);
}

std::vector<shoplog::LogSequence::Part> LogFollower::viewParts() const {
    if (showFailed_) {
        return {};
    }
    switch (mode_) {
        case Mode::Character:
            return {characterLog_->exists() ? characterLog_->shown() : noticeShown_};
        case Mode::All: {
            std::vector<shoplog::LogSequence::Part> parts;
            parts.reserve(viewAll_.logs.size());
            for (const auto& log : viewAll_.logs) {
                parts.push_back(log->shown());
            }
            return parts;
        }
        case Mode::Nothing:
            break;
    }
    return {};
}

void LogFollower::showParts() {
    const LogView::Start start =
        view_.showsEnd() && view_.lines() == sequence_ && sequence_->lineCount() != 0
            ? LogView::Start::End
            : LogView::Start::Top;
    sequence_->assign(viewParts());
    view_.setLines(sequence_, start);
}

void LogFollower::setFilter(const std::string& text) {
    const bool atEnd = view_.showsEnd() && view_.lines() == sequence_;
    filter_ = shoplog::LineFilter(text);
    for (shoplog::FollowedLog* log : followedLogs()) {
        log->setFilter(filter_);
    }
    rebuildNotice();
    sequence_->assign(viewParts());
    view_.setLines(sequence_, atEnd ? LogView::Start::End : LogView::Start::Top);
    emit overviewLogsChanged();
}

std::vector<shoplog::FollowedLog*> LogFollower::followedLogs() const {
    std::vector<shoplog::FollowedLog*> logs;
    std::unordered_set<const shoplog::FollowedLog*> seen;
    const auto add = [&](const std::shared_ptr<shoplog::FollowedLog>& log) {
        if (log && seen.insert(log.get()).second) {
            logs.push_back(log.get());
        }
    };
    add(characterLog_);
    for (const auto& log : viewAll_.logs) {
        add(log);
    }
    for (const auto& log : overview_.logs) {
        add(log);
    }
    return logs;
}

void LogFollower::startFollowing() {
    watch_.watch(watchedPaths());
    if (mode_ != Mode::Nothing || overview_.active) {
        watch_.start();
    } else {
        watch_.stop();
    }
}

FileWatch::Paths LogFollower::watchedPaths() const {
    // The view's logs come first, then their folders, then the folders new logs would appear in.
    FileWatch::Paths paths;
    const std::vector<shoplog::FollowedLog*> logs = followedLogs();
    for (const shoplog::FollowedLog* log : logs) {
        if (log->exists()) {
            paths.files.push_back(log->path());
        }
    }
    for (const shoplog::FollowedLog* log : logs) {
        paths.folders.push_back(folderOf(log->path()));
    }
    for (const Collection* collection : {&viewAll_, &overview_}) {
        if (collection->active) {
            paths.trees.push_back(common::resolvePath(common::prefsFolder(collection->gameDir)));
        }
    }
    return paths;
}

void LogFollower::look(bool walk) {
    LookChanges changes;
    if (walk) {
        walkCollections(changes);
    }
    updateLogs(changes);
    if (showFailed_ && everyViewLogReads()) {
        showFailed_ = false;
        changes.structure = true;
    }
    if (changes.structure) {
        const std::vector<shoplog::LogSequence::Part> before = sequence_->parts();
        applyStructure();
        changes.view = changes.view || sequence_->parts() != before;
        watch_.watch(watchedPaths());
    }
    // A view emptied by a click that failed before it asked for lines shows none of these.
    if (changes.view && view_.lines() == sequence_) {
        emit refreshed();
    }
    if (changes.overview) {
        emit overviewLogsChanged();
    }
}

void LogFollower::walkCollections(LookChanges& changes) {
    for (Collection* collection : {&viewAll_, &overview_}) {
        if (!collection->active) {
            continue;
        }
        // One walk serves both when they look at the same folder.
        const bool walked =
            collection == &overview_ && viewAll_.active && viewAll_.gameDir == overview_.gameDir;
        const bool differs = walked ? overview_.paths != viewAll_.paths : collect(*collection);
        if (walked && differs) {
            overview_.paths = viewAll_.paths;
        }
        if (differs) {
            takeLogsOf(*collection);
            changes.structure = true;
            changes.overview = changes.overview || collection == &overview_;
        }
    }
}

void LogFollower::updateLogs(LookChanges& changes) {
    // Which part of the view each log's lines are, so that its changes reach the view.
    std::unordered_map<const shoplog::ShopLog*, std::size_t> partOf;
    for (std::size_t p = 0; p < sequence_->parts().size(); ++p) {
        partOf.emplace(sequence_->parts()[p].get(), p);
    }
    std::unordered_set<const shoplog::FollowedLog*> inOverview;
    for (const auto& log : overview_.logs) {
        inOverview.insert(log.get());
    }
    for (shoplog::FollowedLog* log : followedLogs()) {
        const std::optional<shoplog::LinesChange> change = updateLog(*log, changes);
        if (!change) {
            continue;
        }
        changes.view = true;
        changes.overview = changes.overview || inOverview.contains(log);
        const auto part = partOf.find(log->shown().get());
        if (part != partOf.end()) {
            partChanged(part->second, *change);
        }
    }
}

std::optional<shoplog::LinesChange> LogFollower::updateLog(shoplog::FollowedLog& log,
                                                           LookChanges& changes) {
    const bool existed = log.exists();
    std::optional<shoplog::LinesChange> change;
    if (log.loaded()) {
        change = log.update(filter_).change;
    } else {
        try {
            log.load(filter_);
        } catch (const common::FileOpenError&) {
        }
        changes.structure = true;
    }
    changes.structure = changes.structure || existed != log.exists();
    return change;
}

void LogFollower::partChanged(std::size_t part, shoplog::LinesChange change) {
    change.firstLine += sequence_->firstLineOf(part);
    change.firstByte += sequence_->firstByteOf(part);
    sequence_->recount();
    if (view_.lines() == sequence_) {
        view_.linesChanged(change);
    }
}

bool LogFollower::everyViewLogReads() const {
    const auto fails = [](const std::shared_ptr<shoplog::FollowedLog>& log) {
        return log && log->failed();
    };
    return !fails(characterLog_) && std::none_of(viewAll_.logs.begin(), viewAll_.logs.end(), fails);
}

void LogFollower::applyStructure() {
    std::vector<shoplog::LogSequence::Part> parts = viewParts();
    const std::vector<shoplog::LogSequence::Part>& old = sequence_->parts();
    // The parts that stay at both ends; what lies between them changed.
    std::size_t head = 0;
    while (head < old.size() && head < parts.size() && old[head] == parts[head]) {
        ++head;
    }
    std::size_t tail = 0;
    while (tail < old.size() - head && tail < parts.size() - head &&
           old[old.size() - 1 - tail] == parts[parts.size() - 1 - tail]) {
        ++tail;
    }
    if (head == old.size() && head == parts.size()) {
        return;
    }
    const std::size_t firstLine = sequence_->firstLineOf(head);
    const std::size_t firstByte = sequence_->firstByteOf(head);
    const std::size_t oldEndLine = sequence_->firstLineOf(old.size() - tail);
    const std::size_t oldEndByte = sequence_->firstByteOf(old.size() - tail);
    sequence_->assign(std::move(parts));
    const std::size_t newEnd = sequence_->parts().size() - tail;
    if (view_.lines() != sequence_) {
        return;
    }
    view_.linesChanged({.firstLine = firstLine,
                        .removedLines = oldEndLine - firstLine,
                        .insertedLines = sequence_->firstLineOf(newEnd) - firstLine,
                        .firstByte = firstByte,
                        .removedBytes = oldEndByte - firstByte,
                        .insertedBytes = sequence_->firstByteOf(newEnd) - firstByte});
}

}  // namespace quorvane::app
