/*
 * Keeps the log view, the overview and the notifier in step with log files on disk. A click
 * (showCharacter, showAll) or a follow call reads its logs at once and registers them with the
 * watch; from then on each due look takes finished walks, reads what changed and reports it. The
 * view hears of changes as line and byte ranges of one shared sequence, the overview and notifier
 * through their changed callbacks. A LookChanges record gathers what one look found, so that
 * signals go out only after the reading is done. Subscribers are addressed by their index in the
 * set's list, which has to stay the same throughout a look.
 */
#include "app/log_follower.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>

#include "app/error_text.h"
#include "app/log_view.h"
#include "common/error.h"
#include "common/file_system.h"
#include "shoplog/parallel_load.h"

namespace quorvane::app {

namespace {

// The change that fills an empty part with the lines of log; none when it has none.
std::optional<shoplog::LinesChange> filledWith(const shoplog::ShopLog& log) {
    if (log.lineCount() == 0) {
        return std::nullopt;
    }
    // The positions count within the log's own part: 3 lines of 60 bytes give an insertion of 3
    // lines and 60 bytes at 0, which partChanged then shifts to where the part begins in the
    // sequence.
    return shoplog::LinesChange{.firstLine = 0,
                                .removedLines = 0,
                                .insertedLines = log.lineCount(),
                                .firstByte = 0,
                                .removedBytes = 0,
                                .insertedBytes = log.bytes().size()};
}

// Loads log; one whose file cannot be opened stays empty until a later look reads it.
void loadOrLeaveEmpty(shoplog::FollowedLog& log, const shoplog::LineFilter& filter) {
    // Only a file that cannot be opened is swallowed; any other error passes through to
    // readGuarded, which gives the lines back and records the failure.
    try {
        log.load(filter);
    } catch (const common::FileOpenError&) {
        // Empty until a later look reads it.
    }
}

// The raw pointers are valid only while the caller's shared_ptrs live, and keep their order, so
// that errors[i] of loadLogs belongs to logs[i].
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
    // Rethrowing a null exception_ptr is undefined behaviour, and a log that was read without
    // error has a null one.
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
      logs_(failures_, {&character_, &viewAll_, &overview_, &notifier_}),
      walks_(watch_) {
    overview_.changed = [this] { emit overviewLogsChanged(); };
    notifier_.changed = [this] { emit notifierLogsChanged(); };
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

void LogFollower::setSparesKeptFor(std::chrono::milliseconds keptFor) {
    spares_.setKeptFor(keptFor);
}

void LogFollower::keepAsSpares(LogSubscription& subscriber) {
    // The exchange leaves the subscriber without logs while the spares hold them, so it has to run
    // before unfollow or a new follow replaces the list.
    spares_.keep(std::exchange(subscriber.logs, {}));
}

// The logs let go of become spares before anything new is followed. If following the new path
// throws, character_.logs is already empty, a state that viewParts shows as no lines.
void LogFollower::showCharacter(const std::string& logPath, const std::string& notice) {
    mode_ = Mode::Character;
    keepAsSpares(viewAll_);
    keepAsSpares(character_);
    viewAll_.unfollow();
    walks_.stopUnawaited(logs_.subscribers());
    character_.active = true;
    // The same file as "Alle" finds, so that the view and the overview share it.
    character_.logs = {logs_.follow(common::resolvePath(logPath))};
    notice_ = notice;
    // Before loadAndShow, since viewParts hands out noticeShown_ when the file does not exist.
    rebuildNotice();
    loadAndShow(character_.logs);
}

void LogFollower::showAll(const common::PrefsTree& tree) {
    mode_ = Mode::All;
    keepAsSpares(character_);
    character_.unfollow();
    viewAll_.active = true;
    viewAll_.tree = tree;
    walkHere(viewAll_);
    // After walkHere: a subscriber that has just been given its logs no longer awaits a walk begun
    // earlier, so that walk may now have nobody to serve.
    walks_.stopUnawaited(logs_.subscribers());
    loadAndShow(viewAll_.logs);
}

// Takes the list by value on purpose: giving a log back puts another in the subscriber's own list,
// while this copy keeps the logs just read, and their paths, alive until tellFollowersOf has used
// them.
void LogFollower::loadAndShow(std::vector<std::shared_ptr<shoplog::FollowedLog>> logs) {
    showFailed_ = false;
    try {
        // Read at once, told in collection order: the first that fails ends the show.
        const std::vector<std::exception_ptr> errors = shoplog::loadLogs(
            pointersTo(logs), filter_, readers(), shoplog::AfterFailure::SkipLater);
        for (std::size_t i = 0; i < logs.size(); ++i) {
            // An open error leaves readGuarded as it is, while any other failure comes back as a
            // value and is turned into a runtime_error carrying its text. Both end in the catch
            // below.
            if (const auto failure = readGuarded(*logs[i], [&] { rethrowIfAny(errors[i]); })) {
                throw std::runtime_error(failure->text);
            }
        }
    } catch (const std::exception&) {
        // Set before showParts, so that viewParts yields nothing. Following starts even so,
        // because only a later look can find that every log reads again and clear the flag; the
        // error goes to the caller last.
        showFailed_ = true;
        showParts();
        startFollowing();
        tellFollowersOf(logs);
        throw;
    }
    showParts();
    startFollowing();
    // These logs may be the overview's too: what this read found (whether they read, their
    // latest lines) no later look finds new.
    tellFollowersOf(logs);
}

std::optional<LogFollower::ReadFailure> LogFollower::readGuarded(
    shoplog::FollowedLog& log, const std::function<void()>& read) {
    try {
        read();
    } catch (const common::FileOpenError&) {
        // Has to come before the handler for std::exception, which would catch this type too and
        // give the log's lines back.
        throw;
    } catch (const std::exception& error) {
        // Copied first, because log is gone after giveBack and the ledger and both error texts
        // still need its path.
        const std::string path = log.path();
        // The lines go once the view lets go of them too, at its next show.
        logs_.giveBack(log);
        const bool news = failures_.logFailed(path);
        return ReadFailure{failureNaming(path, error), errorMessage(error, path), news};
    }
    // Also reached when the read swallowed an open error itself, so the ledger alone does not tell
    // whether a log reads; readFailed asks the log as well.
    failures_.logRead(log.path());
    return std::nullopt;
}

void LogFollower::followForOverview(const common::PrefsTree& tree) {
    followBelow(overview_, tree);
}

void LogFollower::followForNotifier(const common::PrefsTree& tree) {
    followBelow(notifier_, tree);
}

void LogFollower::stopFollowingForNotifier() {
    stopFollowing(notifier_);
}

void LogFollower::stopFollowing(LogSubscription& subscriber) {
    // Unfollows first, so that the walks and the watch are judged by the subscribers that remain;
    // the watch stops when this was the last active one.
    subscriber.unfollow();
    walks_.stopUnawaited(logs_.subscribers());
    startFollowing();
}

// Reads only what is not loaded yet, so logs shared with another subscriber cost nothing here.
// Calls no changed callback: the caller asks for the logs itself once this returns.
void LogFollower::followBelow(LogSubscription& subscriber, const common::PrefsTree& tree) {
    subscriber.active = true;
    subscriber.tree = tree;
    walkHere(subscriber);
    walks_.stopUnawaited(logs_.subscribers());
    std::vector<std::shared_ptr<shoplog::FollowedLog>> unread;
    for (const auto& log : subscriber.logs) {
        // A log whose read failed is left alone until its file changes; otherwise every opening
        // would repeat a read that is bound to fail the same way.
        if (!log->loaded() && !failures_.unchangedSinceFailure(log->path())) {
            unread.push_back(log);
        }
    }
    // Unlike a click, one failing log does not end the reading: the rest are still loaded, and
    // each failure is recorded for its own log.
    const std::vector<std::exception_ptr> errors =
        shoplog::loadLogs(pointersTo(unread), filter_, readers(), shoplog::AfterFailure::RunAll);
    QString failure;
    for (std::size_t i = 0; i < unread.size(); ++i) {
        const auto failed = readGuarded(*unread[i], [&] {
            // Caught inside the callback, so that readGuarded sees a normal return and does not
            // pass the open error on to the caller.
            try {
                rethrowIfAny(errors[i]);
            } catch (const common::FileOpenError&) {
                // Empty until a later look reads it.
            }
        });
        // Only the first new failure gets an error box; with three logs failing at once, the other
        // two are merely marked as failed in the ledger.
        if (failed && failed->news && failure.isEmpty()) {
            failure = failed->message;
        }
    }
    startFollowing();
    if (!failure.isEmpty()) {
        tell(failure);
    }
}

void LogFollower::stopFollowingForOverview() {
    stopFollowing(overview_);
}

void LogFollower::walkHere(LogSubscription& subscriber) {
    // The tree must be set before this call. Recording the walk afterwards keeps an older walk,
    // still running on its own thread, from replacing these fresher results in takeWalked.
    logs_.take(subscriber, walks_.walkHere(*subscriber.tree));
    walks_.walkedHere(subscriber);
}

// Refills the two existing objects instead of making new ones, so a sequence that holds
// noticeShown_ sees the new text, but its counts are right only after the next assign. The notice
// passes through the filter like any line, so a filter can hide it.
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
        case Mode::Character: {
            if (character_.logs.empty()) {
                // The log could not even be followed (no memory).
                return {};
            }
            const shoplog::FollowedLog& log = *character_.logs.front();
            // The file is there but could not be read, so neither its lines nor the notice of a
            // missing file would be true.
            if (failures_.failed(log.path())) {
                return {};
            }
            return {log.exists() ? log.shown() : noticeShown_};
        }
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
    // Worked out before assign, which alters the very sequence the view may be showing. The end is
    // kept only for a view that already showed lines of it; one without lines starts at the top.
    const LogView::Start start =
        view_.showsEnd() && view_.lines() == sequence_ && sequence_->lineCount() != 0
            ? LogView::Start::End
            : LogView::Start::Top;
    sequence_->assign(viewParts());
    view_.setLines(sequence_, start);
}

void LogFollower::setFilter(shoplog::LineFilter filter) {
    // Asked before the logs are filtered anew, since their lines, and with them the view's end,
    // change in the loop below.
    const bool atEnd = view_.showsEnd() && view_.lines() == sequence_;
    filter_ = std::move(filter);
    for (shoplog::FollowedLog* log : logs_.logs()) {
        log->setFilter(filter_);
    }
    rebuildNotice();
    sequence_->assign(viewParts());
    view_.setLines(sequence_, atEnd ? LogView::Start::End : LogView::Start::Top);
    // Every log was filtered again, those of the overview and the notifier too, so all subscribers
    // count as changed.
    tellSubscribers(std::vector<bool>(logs_.subscribers().size(), true));
}

void LogFollower::startFollowing() {
    watch_.watch(logs_.watchedPaths());
    const std::vector<LogSubscription*>& subscribers = logs_.subscribers();
    if (std::any_of(subscribers.begin(), subscribers.end(),
                    [](const LogSubscription* s) { return s->active; })) {
        watch_.start();
    } else {
        watch_.stop();
    }
}

void LogFollower::tellSubscribers(const std::vector<bool>& changed) {
    const std::vector<LogSubscription*>& subscribers = logs_.subscribers();
    for (std::size_t s = 0; s < subscribers.size(); ++s) {
        if (changed[s] && subscribers[s]->changed) {
            subscribers[s]->changed();
        }
    }
}

void LogFollower::tellFollowersOf(const std::vector<std::shared_ptr<shoplog::FollowedLog>>& logs) {
    // By path: a log whose lines were given back has another in its place.
    const std::unordered_set<std::string> read = [&logs] {
        std::unordered_set<std::string> paths;
        for (const auto& log : logs) {
            paths.insert(log->path());
        }
        return paths;
    }();
    const std::vector<LogSubscription*>& subscribers = logs_.subscribers();
    std::vector<bool> changed(subscribers.size());
    for (std::size_t s = 0; s < subscribers.size(); ++s) {
        const auto& followed = subscribers[s]->logs;
        // After a click on a log that the overview follows too, but not the notifier, the flags
        // are true, false, true, false, and only overviewLogsChanged goes out.
        changed[s] = std::any_of(followed.begin(), followed.end(),
                                 [&read](const auto& log) { return read.contains(log->path()); });
    }
    tellSubscribers(changed);
}

// Works in two guarded stages, reading and then telling, so that a failed read still lets the
// subscribers show what is left. The error text goes out last, and the ledger hears of success
// only when both stages went through.
void LogFollower::look(bool walk) {
    LookChanges changes(logs_.subscribers().size());
    bool failed = false;
    const auto failedWith = [&](const std::exception& error) {
        failed = true;
        // The ledger says whether this failure is news, so a look that fails again and again does
        // not open a box every time.
        if (failures_.lookFailed()) {
            changes.tell(errorMessage(error, lookSubject()));
        }
    };
    try {
        readChanges(walk, changes);
    } catch (const std::exception& error) {
        // The view may have been told only part of what changed: it shows the lines afresh.
        recoverView();
        changes.view = true;
        changes.changedEverySubscriber();
        failedWith(error);
    }
    try {
        // A view emptied by a click that failed before it asked for lines shows none of these.
        if (changes.view && view_.lines() == sequence_) {
            emit refreshed();
        }
        tellSubscribers(changes.subscribers);
    } catch (const std::exception& error) {
        failedWith(error);
    }
    if (!failed) {
        failures_.lookSucceeded();
    }
    if (!changes.failure.isEmpty()) {
        tell(changes.failure);
    }
}

void LogFollower::readChanges(bool walk, LookChanges& changes) {
    // Finished walks are taken before a new one starts, and before updateLogs, so that logs just
    // found are read in this same look. Structure comes last because updateLogs may still discover
    // that a file appeared, vanished or failed.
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
        // A copy, as applyStructure replaces the parts. A change of structure may concern only the
        // overview or the notifier, and then the view's parts compare equal and add no change of
        // the view.
        const std::vector<shoplog::LogSequence::Part> before = sequence_->parts();
        applyStructure();
        changes.view = changes.view || sequence_->parts() != before;
        watch_.watch(logs_.watchedPaths());
    }
}

void LogFollower::startWalk(LookChanges& changes) {
    // One walk serves every subscriber that follows the same tree.
    std::vector<common::PrefsTree> trees = logs_.trees();
    if (trees.empty()) {
        return;
    }
    // Taken before trees is moved from, because the error text below needs it.
    const std::string subject = trees.front().folder;
    try {
        walks_.start(std::move(trees));
    } catch (const std::exception& error) {
        // No walk runs; the next one due tries again.
        if (failures_.walkFailed()) {
            changes.tell(errorMessage(error, subject));
        }
    }
}

void LogFollower::takeWalked(LookChanges& changes) {
    const std::optional<ShopLogWalk::Found> found = walks_.takeFound();
    if (!found) {
        return;
    }
    const std::vector<LogSubscription*>& subscribers = logs_.subscribers();
    for (std::size_t s = 0; s < subscribers.size(); ++s) {
        LogSubscription& subscriber = *subscribers[s];
        // A subscriber that was given its logs by walkHere since this walk began already has newer
        // results, which must not be overwritten.
        if (!walks_.awaits(subscriber)) {
            continue;
        }
        const auto tree = std::find(found->trees.begin(), found->trees.end(), *subscriber.tree);
        // Guarded for each subscriber separately, so that an error in giving one its logs does not
        // keep the next from getting theirs.
        try {
            if (found->failure) {
                std::rethrow_exception(found->failure);
            }
            // Logs and trees are parallel lists: for the second of two trees the index is 1, and
            // logs.at(1) holds its paths.
            const std::vector<std::string>& paths =
                found->logs.at(static_cast<std::size_t>(tree - found->trees.begin()));
            // The same paths in the same order mean nothing came or went, so the logs and their
            // loaded lines stay untouched.
            if (paths != subscriber.paths) {
                logs_.take(subscriber, paths);
                changes.structure = true;
                changes.subscribers[s] = true;
            }
            failures_.walkSucceeded();
        } catch (const std::exception& error) {
            // The logs found before stay followed; the next walk tries again.
            if (failures_.walkFailed()) {
                changes.tell(errorMessage(error, subscriber.tree->folder));
            }
        }
    }
}

void LogFollower::updateLogs(LookChanges& changes) {
    // Which part of the view each log's lines are, so that its changes reach the view.
    std::unordered_map<const shoplog::ShopLog*, std::size_t> partOf;
    // The indices hold for the whole loop below, because partChanged only recounts the sequence
    // and never reassigns its parts.
    for (std::size_t p = 0; p < sequence_->parts().size(); ++p) {
        partOf.emplace(sequence_->parts()[p].get(), p);
    }
    for (shoplog::FollowedLog* log : logs_.logs()) {
        const std::optional<shoplog::LinesChange> change = updateLog(*log, changes);
        if (!change) {
            continue;
        }
        changes.view = true;
        changes.logs.insert(log);
        const auto part = partOf.find(log->shown().get());
        // A log followed only for the overview or the notifier is no part of the sequence, so the
        // view gets no range for it.
        if (part != partOf.end()) {
            partChanged(part->second, *change);
        }
    }
    if (changes.logs.empty()) {
        return;
    }
    const std::vector<LogSubscription*>& subscribers = logs_.subscribers();
    for (std::size_t s = 0; s < subscribers.size(); ++s) {
        const auto& logs = subscribers[s]->logs;
        changes.subscribers[s] =
            changes.subscribers[s] || std::any_of(logs.begin(), logs.end(), [&](const auto& log) {
                return changes.logs.contains(log.get());
            });
    }
}

std::optional<shoplog::LinesChange> LogFollower::updateLog(shoplog::FollowedLog& log,
                                                           LookChanges& changes) {
    if (failures_.unchangedSinceFailure(log.path())) {
        return std::nullopt;
    }
    // The state before the read is kept, as afterwards only a comparison shows whether the log was
    // loaded for the first time, came, went, or began or ceased to fail.
    const bool existed = log.exists();
    const bool loaded = log.loaded();
    const bool failedBefore = readFailed(log);
    std::optional<shoplog::LinesChange> change;
    const std::optional<ReadFailure> failure = readGuarded(log, [&] {
        if (loaded) {
            change = log.update(filter_).change;
            return;
        }
        loadOrLeaveEmpty(log, filter_);
        // Its lines were none until now, and may be shown already.
        change = filledWith(*log.shown());
    });
    // From here on log must not be touched, as readGuarded has given it back.
    if (failure) {
        // Its lines went with it: the view and the subscribers show it empty.
        changes.structure = true;
        changes.changedEverySubscriber();
        if (failure->news) {
            changes.tell(failure->message);
        }
        return std::nullopt;
    }
    // A file that appears or vanishes swaps the log's lines with the notice in the character view,
    // which is a change of parts even when no line of the log changed.
    changes.structure = changes.structure || !loaded || existed != log.exists();
    if (readFailed(log) != failedBefore) {
        // The overview shows it so, also where its lines stay as they were.
        changes.logs.insert(&log);
    }
    return change;
}

void LogFollower::partChanged(std::size_t part, shoplog::LinesChange change) {
    // With parts of 10 and 5 lines, 2 lines appended to the second arrive as firstLine 5 and
    // become 15. The recount comes before the view is told, so that it finds the new totals, and
    // the next changed log is shifted by up-to-date starts.
    change.firstLine += sequence_->firstLineOf(part);
    change.firstByte += sequence_->firstByteOf(part);
    sequence_->recount();
    if (view_.lines() == sequence_) {
        view_.linesChanged(change);
    }
}

bool LogFollower::readFailed(const shoplog::FollowedLog& log) const {
    // The two sources complement each other: the log knows of a file it could not open, the ledger
    // of reads that failed otherwise and whose log was replaced.
    return log.failed() || failures_.failed(log.path());
}

bool LogFollower::everyViewLogReads() const {
    const auto fails = [this](const std::shared_ptr<shoplog::FollowedLog>& log) {
        return log && readFailed(*log);
    };
    // Empty lists count as reading, so the subscriber that the view does not use at the moment
    // holds nothing back.
    return std::none_of(character_.logs.begin(), character_.logs.end(), fails) &&
           std::none_of(viewAll_.logs.begin(), viewAll_.logs.end(), fails);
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
    // Counting only what head left over keeps the ends from overlapping: from A, A to A, head is 1
    // and tail must stay 0, so that the second A is the part removed.
    while (tail < old.size() - head && tail < parts.size() - head &&
           old[old.size() - 1 - tail] == parts[parts.size() - 1 - tail]) {
        ++tail;
    }
    if (head == old.size() && head == parts.size()) {
        return;
    }
    // The old positions are read before assign, since old refers to the sequence's own parts. With
    // tail 0 the index is one past the last part, which stands for the end of the sequence.
    const std::size_t firstLine = sequence_->firstLineOf(head);
    const std::size_t firstByte = sequence_->firstByteOf(head);
    const std::size_t oldEndLine = sequence_->firstLineOf(old.size() - tail);
    const std::size_t oldEndByte = sequence_->firstByteOf(old.size() - tail);
    sequence_->assign(std::move(parts));
    const std::size_t newEnd = sequence_->parts().size() - tail;
    // The sequence is brought up to date even when the view shows something else; only the view's
    // notification is left out.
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
    // Runs inside look's error handler, so nothing derived from std::exception may leave it: if
    // even the fresh show fails, the view is emptied instead of keeping ranges that no longer fit
    // the sequence.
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
    if (mode_ == Mode::Character && !character_.logs.empty()) {
        return character_.logs.front()->path();
    }
    // Without a character's log, the first subscriber in list order that follows a tree gives the
    // name, so "Alle" comes before the overview and the notifier; with none, the text is empty.
    for (const LogSubscription* subscriber : logs_.subscribers()) {
        if (subscriber->followsTree()) {
            return subscriber->tree->folder;
        }
    }
    return {};
}

void LogFollower::tell(const QString& failure) {
    // From the event loop, so that the error box waits for no look or caller to end.
    QMetaObject::invokeMethod(
        this,
        [this, text = failure] {
            // The lambda runs from Qt's event loop, which exceptions must not pass through. With
            // this as the context object, a call still queued when the follower is destroyed is
            // dropped, and the text is held by copy.
            try {
                emit lookFailed(text);
            } catch (const std::exception&) {
                // An error box that cannot be shown leaves nothing more to tell.
            }
        },
        Qt::QueuedConnection);
}

}  // namespace quorvane::app
