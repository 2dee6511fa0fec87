#include "app/log_follower.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "app/log_view.h"
#include "app/text_codec.h"
#include "common/error.h"
#include "common/file_system.h"
#include "discovery/discovery.h"
#include "shoplog/parallel_load.h"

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

// The change that fills an empty part with the lines of log; none when it has none.
std::optional<shoplog::LinesChange> filledWith(const shoplog::ShopLog& log) {
    if (log.lineCount() == 0) {
        return std::nullopt;
    }
    return shoplog::LinesChange{.firstLine = 0,
                                .removedLines = 0,
                                .insertedLines = log.lineCount(),
                                .firstByte = 0,
                                .removedBytes = 0,
                                .insertedBytes = log.bytes().size()};
}

// The text of an error met reading path, as the error box tells it: naming path, in the form of
// a file that cannot be opened where the error's own text does not name it.
std::string failureText(const std::string& path, const std::exception& error) {
    const std::string reason = common::reasonOf(error);
    if (path.empty() || reason.find(path) != std::string::npos) {
        return reason;
    }
    return common::FileOpenError(path, reason).what();
}

std::vector<shoplog::FollowedLog*> pointersTo(
    const std::vector<std::shared_ptr<shoplog::FollowedLog>>& logs) {
    std::vector<shoplog::FollowedLog*> pointers;
    pointers.reserve(logs.size());
    for (const auto& log : logs) {
        pointers.push_back(log.get());
    }
    return pointers;
}

void rethrowIfAny(const std::exception_ptr& error) {
    if (error) {
        std::rethrow_exception(error);
    }
}

}  // namespace

LogFollower::LogFollower(LogView& view, QObject* parent)
    : QObject(parent),
      view_(view),
      noticeLines_(std::make_shared<shoplog::ShopLog>()),
      noticeShown_(std::make_shared<shoplog::ShopLog>()),
      sequence_(std::make_shared<shoplog::LogSequence>()),
      walk_([this](ShopLogWalk::Found found) { walkEnded(std::move(found)); }) {
    connect(&watch_, &FileWatch::lookDue, this, [this](bool walk) {
        try {
            look(walk);
        } catch (const std::exception&) {
            // Out of memory even for the error's text: the next look tries again.
        }
    });
}

LogFollower::~LogFollower() = default;

void LogFollower::setPollInterval(int milliseconds) {
    watch_.setPollInterval(milliseconds);
}

void LogFollower::setReaderThreads(std::size_t threads) {
    readerThreads_ = threads;
}

std::size_t LogFollower::readers() const {
    return readerThreads_ != 0 ? readerThreads_ : shoplog::readerThreads();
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
    std::erase_if(failedReads_,
                  [this](const auto& entry) { return !known_.contains(entry.first); });
}

void LogFollower::showCharacter(const std::string& logPath, const std::string& notice) {
    mode_ = Mode::Character;
    viewAll_ = {};
    stopUnawaitedWalk();
    // The same file as "Alle" finds, so that the view and the overview share it.
    characterLog_ = followedLog(common::resolvePath(logPath));
    notice_ = notice;
    rebuildNotice();
    loadAndShow({characterLog_});
}

void LogFollower::showAll(const common::PrefsTree& tree) {
    mode_ = Mode::All;
    characterLog_.reset();
    viewAll_.active = true;
    viewAll_.tree = tree;
    walkHere(viewAll_);
    stopUnawaitedWalk();
    loadAndShow(viewAll_.logs);
}

void LogFollower::loadAndShow(std::vector<std::shared_ptr<shoplog::FollowedLog>> logs) {
    showFailed_ = false;
    try {
        // Read at once, told in collection order: the first that fails ends the show.
        const std::vector<std::exception_ptr> errors = shoplog::loadLogs(
            pointersTo(logs), filter_, readers(), shoplog::AfterFailure::SkipLater);
        for (std::size_t i = 0; i < logs.size(); ++i) {
            if (const auto failure = readGuarded(*logs[i], [&] { rethrowIfAny(errors[i]); })) {
                throw std::runtime_error(failure->text);
            }
        }
    } catch (const std::exception&) {
        showFailed_ = true;
        showParts();
        startFollowing();
        throw;
    }
    showParts();
    startFollowing();
}

std::optional<LogFollower::ReadFailure> LogFollower::readGuarded(
    shoplog::FollowedLog& log, const std::function<void()>& read) {
    try {
        read();
    } catch (const common::FileOpenError&) {
        throw;
    } catch (const std::exception& error) {
        const std::string path = log.path();
        const bool toldBefore = failedReads_.contains(path);
        giveBack(log);
        failedReads_[path] = common::fileStamp(path);
        return ReadFailure{failureText(path, error), toldBefore};
    }
    failedReads_.erase(log.path());
    return std::nullopt;
}

void LogFollower::giveBack(const shoplog::FollowedLog& log) {
    const std::string path = log.path();
    // The lines go once the view lets go of them too, at its next show.
    const auto fresh = std::make_shared<shoplog::FollowedLog>(path);
    const std::shared_ptr<shoplog::FollowedLog> old = known_[path].lock();
    known_[path] = fresh;
    const auto replace = [&](std::shared_ptr<shoplog::FollowedLog>& held) {
        if (held.get() == &log) {
            held = fresh;
        }
    };
    replace(characterLog_);
    for (Collection* collection : {&viewAll_, &overview_}) {
        for (auto& held : collection->logs) {
            replace(held);
        }
    }
}

bool LogFollower::unchangedSinceFailure(const shoplog::FollowedLog& log) const {
    const auto failed = failedReads_.find(log.path());
    return failed != failedReads_.end() && common::fileStamp(log.path()) == failed->second;
}

void LogFollower::followForOverview(const common::PrefsTree& tree) {
    overview_.active = true;
    overview_.tree = tree;
    walkHere(overview_);
    stopUnawaitedWalk();
    std::vector<std::shared_ptr<shoplog::FollowedLog>> unread;
    for (const auto& log : overview_.logs) {
        if (!log->loaded() && !unchangedSinceFailure(*log)) {
            unread.push_back(log);
        }
    }
    const std::vector<std::exception_ptr> errors =
        shoplog::loadLogs(pointersTo(unread), filter_, readers(), shoplog::AfterFailure::RunAll);
    std::string failure;
    for (std::size_t i = 0; i < unread.size(); ++i) {
        const auto failed = readGuarded(*unread[i], [&] {
            try {
                rethrowIfAny(errors[i]);
            } catch (const common::FileOpenError&) {
                // Empty until a later look reads it.
            }
        });
        if (failed && !failed->toldBefore && failure.empty()) {
            failure = failed->text;
        }
    }
    startFollowing();
    if (!failure.empty()) {
        tell(failure);
    }
}

void LogFollower::stopFollowingForOverview() {
    overview_ = {};
    stopUnawaitedWalk();
    startFollowing();
}

void LogFollower::walkHere(Collection& collection) {
    QElapsedTimer cost;
    cost.start();
    std::vector<std::string> paths = discovery::collectShopLogs(collection.tree);
    watch_.walked(std::chrono::milliseconds(cost.elapsed()));
    takeLogs(collection, std::move(paths));
    collection.walkedHereAt = ++epoch_;
}

void LogFollower::takeLogs(Collection& collection, std::vector<std::string> paths) {
    std::vector<std::shared_ptr<shoplog::FollowedLog>> logs;
    logs.reserve(paths.size());
    for (const std::string& path : paths) {
        logs.push_back(followedLog(path));
    }
    collection.paths = std::move(paths);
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
            if (failedReads_.contains(characterLog_->path())) {
                return {};
            }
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

void LogFollower::setFilter(shoplog::LineFilter filter) {
    const bool atEnd = view_.showsEnd() && view_.lines() == sequence_;
    filter_ = std::move(filter);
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
        // A log whose read failed is there all the same, and read again when it changes.
        if (log->exists() || failedReads_.contains(log->path())) {
            paths.files.push_back(log->path());
        }
    }
    for (const shoplog::FollowedLog* log : logs) {
        paths.folders.push_back(folderOf(log->path()));
    }
    for (const Collection* collection : {&viewAll_, &overview_}) {
        if (collection->active) {
            paths.trees.push_back(common::resolvePath(collection->tree.folder));
        }
    }
    return paths;
}

void LogFollower::look(bool walk) {
    LookChanges changes;
    bool failedElsewhere = false;
    const auto failedWith = [&](const std::exception& error) {
        if (!lookFailedElsewhere_ && !failedElsewhere && changes.failure.empty()) {
            changes.failure = failureText(lookSubject(), error);
        }
        failedElsewhere = true;
    };
    try {
        readChanges(walk, changes);
    } catch (const std::exception& error) {
        // The view may have been told only part of what changed: it shows the lines afresh.
        recoverView();
        changes.view = true;
        changes.overview = true;
        failedWith(error);
    }
    try {
        // A view emptied by a click that failed before it asked for lines shows none of these.
        if (changes.view && view_.lines() == sequence_) {
            emit refreshed();
        }
        if (changes.overview) {
            emit overviewLogsChanged();
        }
    } catch (const std::exception& error) {
        failedWith(error);
    }
    lookFailedElsewhere_ = failedElsewhere;
    if (!changes.failure.empty()) {
        tell(changes.failure);
    }
}

void LogFollower::readChanges(bool walk, LookChanges& changes) {
    takeWalked(changes);
    if (walk) {
        startWalk(changes);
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
}

void LogFollower::startWalk(LookChanges& changes) {
    // One walk serves both collections when they follow the same tree.
    std::vector<common::PrefsTree> trees;
    for (const Collection* collection : {&viewAll_, &overview_}) {
        if (collection->active &&
            std::find(trees.begin(), trees.end(), collection->tree) == trees.end()) {
            trees.push_back(collection->tree);
        }
    }
    if (trees.empty()) {
        return;
    }
    if (walk_.running()) {
        walkAgain_ = true;
        return;
    }
    const std::string subject = trees.front().folder;
    try {
        walkTrees_ = trees;
        walkEpoch_ = ++epoch_;
        walk_.start(std::move(trees));
    } catch (const std::exception& error) {
        // No walk runs; the next one due tries again.
        if (!walkFailed_ && changes.failure.empty()) {
            changes.failure = failureText(subject, error);
        }
        walkFailed_ = true;
    }
}

void LogFollower::walkEnded(ShopLogWalk::Found found) {
    try {
        if (!found.stopped) {
            watch_.walked(found.cost);
            walked_ = std::move(found);
        }
        if (std::exchange(walkAgain_, false)) {
            watch_.wantWalk();
        }
        if (walked_) {
            watch_.lookNow();
        }
    } catch (const std::exception&) {
        // Out of memory: the next walk tries again.
    }
}

bool LogFollower::awaitsWalk(const Collection& collection) const {
    return collection.active && collection.walkedHereAt < walkEpoch_ &&
           std::find(walkTrees_.begin(), walkTrees_.end(), collection.tree) != walkTrees_.end();
}

void LogFollower::stopUnawaitedWalk() {
    if (walk_.running() && !awaitsWalk(viewAll_) && !awaitsWalk(overview_)) {
        walk_.stop();
    }
}

void LogFollower::takeWalked(LookChanges& changes) {
    if (!walked_) {
        return;
    }
    const ShopLogWalk::Found found = std::move(*walked_);
    walked_.reset();
    for (Collection* collection : {&viewAll_, &overview_}) {
        if (!awaitsWalk(*collection)) {
            continue;
        }
        const auto tree = std::find(found.trees.begin(), found.trees.end(), collection->tree);
        try {
            if (found.failure) {
                std::rethrow_exception(found.failure);
            }
            const std::vector<std::string>& paths =
                found.logs.at(static_cast<std::size_t>(tree - found.trees.begin()));
            if (paths != collection->paths) {
                takeLogs(*collection, paths);
                changes.structure = true;
                changes.overview = changes.overview || collection == &overview_;
            }
            walkFailed_ = false;
        } catch (const std::exception& error) {
            // The logs found before stay followed; the next walk tries again.
            if (!walkFailed_ && changes.failure.empty()) {
                changes.failure = failureText(collection->tree.folder, error);
            }
            walkFailed_ = true;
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
    if (unchangedSinceFailure(log)) {
        return std::nullopt;
    }
    const bool existed = log.exists();
    const bool loaded = log.loaded();
    std::optional<shoplog::LinesChange> change;
    const std::optional<ReadFailure> failure = readGuarded(log, [&] {
        if (loaded) {
            change = log.update(filter_).change;
            return;
        }
        try {
            log.load(filter_);
        } catch (const common::FileOpenError&) {
            // Empty until a later look reads it.
        }
        // Its lines were none until now, and may be shown already.
        change = filledWith(*log.shown());
    });
    if (failure) {
        // Its lines went with it: the view and the overview show it empty.
        changes.structure = true;
        changes.overview = true;
        if (!failure->toldBefore && changes.failure.empty()) {
            changes.failure = failure->text;
        }
        return std::nullopt;
    }
    changes.structure = changes.structure || !loaded || existed != log.exists();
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
    const auto fails = [this](const std::shared_ptr<shoplog::FollowedLog>& log) {
        return log && (log->failed() || failedReads_.contains(log->path()));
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

void LogFollower::recoverView() {
    try {
        sequence_->assign(viewParts());
        if (view_.lines() == sequence_) {
            view_.setLines(sequence_, LogView::Start::Top);
        }
    } catch (const std::exception&) {
        try {
            view_.clear();
        } catch (const std::exception&) {
            // Nothing is left to try; the next click shows afresh.
        }
    }
}

std::string LogFollower::lookSubject() const {
    if (mode_ == Mode::Character && characterLog_) {
        return characterLog_->path();
    }
    const Collection& collection = viewAll_.active ? viewAll_ : overview_;
    return collection.active ? collection.tree.folder : std::string();
}

void LogFollower::tell(const std::string& failure) {
    // From the event loop, so that the error box waits for no look or caller to end.
    QMetaObject::invokeMethod(
        this,
        [this, text = fileNameText(failure)] {
            try {
                emit lookFailed(text);
            } catch (const std::exception&) {
                // An error box that cannot be shown leaves nothing more to tell.
            }
        },
        Qt::QueuedConnection);
}

}  // namespace quorvane::app
