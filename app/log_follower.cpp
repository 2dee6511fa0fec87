#include "app/log_follower.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <algorithm>
#include <unordered_set>
#include <utility>

#include "app/log_view.h"
#include "app/text_codec.h"
#include "common/error.h"
#include "common/file_system.h"
#include "discovery/discovery.h"

namespace quorvane::app {

namespace {

// A change is looked at this long after the system tells of it, so that a burst of writes
// is read at once.
constexpr int kSettleMs = 100;
#ifdef _WIN32
// Windows watches a folder through a handle that keeps the folder from being removed or renamed,
// so the game's folders are not watched there: the look comes often enough to follow instead.
constexpr bool kWatchFiles = false;
constexpr int kPollMs = 500;
#else
constexpr bool kWatchFiles = true;
// The slow look, for file systems that tell of no changes.
constexpr int kPollMs = 2000;
#endif
// A walk of Prefs takes at most this share of the time: it waits this many times its cost.
constexpr qint64 kWalkSpacing = 20;
// At most this many files and folders are watched; the slow look covers the rest of a very large
// game folder, where watching them all would take the system's and Qt's time.
constexpr qsizetype kMostWatched = 1024;

QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// The folders a new log of "Alle" would most likely appear in: Prefs, the accounts, the
// characters; at most `most` of them.
QStringList upperFolders(const QString& prefs, qsizetype most) {
    QStringList folders{prefs};
    const QDir::Filters filter = QDir::Dirs | QDir::NoDotAndDotDot;
    for (const QString& account : QDir(prefs).entryList(filter)) {
        const QString accountPath = prefs + QLatin1Char('/') + account;
        folders << accountPath;
        for (const QString& character : QDir(accountPath).entryList(filter)) {
            if (folders.size() >= most) {
                return folders;
            }
            folders << accountPath + QLatin1Char('/') + character;
        }
    }
    return folders;
}

}  // namespace

LogFollower::LogFollower(LogView& view, QObject* parent)
    : QObject(parent),
      view_(view),
      noticeLines_(std::make_shared<shoplog::ShopLog>()),
      noticeShown_(std::make_shared<shoplog::ShopLog>()),
      sequence_(std::make_shared<shoplog::LogSequence>()) {
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this,
            [this](const QString& path) { onFileChanged(path); });
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
            [this](const QString&) { onFolderChanged(); });
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, [this] { refresh(); });
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, [this] {
        walkWanted_ = true;
        refresh();
    });
    sinceWalk_.start();
}

LogFollower::~LogFollower() = default;

void LogFollower::setPollInterval(int milliseconds) {
    poll_.setInterval(milliseconds);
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
    walkCostMs_ = cost.elapsed();
    sinceWalk_.restart();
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

bool LogFollower::walkDue() const {
    if (!walkWanted_) {
        return false;
    }
    return sinceWalk_.elapsed() >= kWalkSpacing * walkCostMs_;
}

void LogFollower::refresh() {
    if (busy_ || QApplication::activeModalWidget() != nullptr) {
        // A dialog waits for the user, or a look is under way: look again a little later.
        settle_.start();
        return;
    }
    busy_ = true;
    bool changed = false;
    bool overviewChanged = false;
    bool structureChanged = false;

    if (walkDue()) {
        walkWanted_ = false;
        for (Collection* collection : {&viewAll_, &overview_}) {
            if (!collection->active) {
                continue;
            }
            // One walk serves both when they look at the same folder.
            const bool walked = collection == &overview_ && viewAll_.active &&
                                viewAll_.gameDir == overview_.gameDir;
            const bool differs = walked ? overview_.paths != viewAll_.paths : collect(*collection);
            if (walked && differs) {
                overview_.paths = viewAll_.paths;
            }
            if (differs) {
                takeLogsOf(*collection);
                structureChanged = true;
                overviewChanged = overviewChanged || collection == &overview_;
            }
        }
    } else if (walkWanted_) {
        settle_.start(static_cast<int>(
            std::max<qint64>(kSettleMs, kWalkSpacing * walkCostMs_ - sinceWalk_.elapsed())));
    }

    // Which part of the view each log's lines are, so that its changes reach the view.
    std::unordered_map<const shoplog::ShopLog*, std::size_t> partOf;
    for (std::size_t p = 0; p < sequence_->parts().size(); ++p) {
        partOf.emplace(sequence_->parts()[p].get(), p);
    }
    const std::unordered_set<const shoplog::FollowedLog*> inOverview = [this] {
        std::unordered_set<const shoplog::FollowedLog*> logs;
        for (const auto& log : overview_.logs) {
            logs.insert(log.get());
        }
        return logs;
    }();
    for (shoplog::FollowedLog* log : followedLogs()) {
        const bool existed = log->exists();
        shoplog::FollowedLog::Update update =
            !log->loaded() ? shoplog::FollowedLog::Update{} : log->update(filter_);
        if (!log->loaded()) {
            try {
                log->load(filter_);
            } catch (const common::FileOpenError&) {
            }
            structureChanged = true;
        }
        structureChanged = structureChanged || existed != log->exists();
        if (!update.change) {
            continue;
        }
        changed = true;
        overviewChanged = overviewChanged || inOverview.contains(log);
        const auto part = partOf.find(log->shown().get());
        if (part == partOf.end()) {
            continue;
        }
        shoplog::LinesChange change = *update.change;
        change.firstLine += sequence_->firstLineOf(part->second);
        change.firstByte += sequence_->firstByteOf(part->second);
        sequence_->recount();
        if (view_.lines() == sequence_) {
            view_.linesChanged(change);
        }
    }

    if (showFailed_) {
        // Shown again once every log of the view reads.
        const auto fails = [](const std::shared_ptr<shoplog::FollowedLog>& log) {
            return log && log->failed();
        };
        if (!fails(characterLog_) &&
            std::none_of(viewAll_.logs.begin(), viewAll_.logs.end(), fails)) {
            showFailed_ = false;
            structureChanged = true;
        }
    }
    if (structureChanged) {
        const std::vector<shoplog::LogSequence::Part> before = sequence_->parts();
        applyStructure();
        changed = changed || sequence_->parts() != before;
        watchFollowedFiles();
    } else if (watchesLost_) {
        watchFollowedFiles();
    }
    busy_ = false;
    // A view emptied by a click that failed before it asked for lines shows none of these.
    if (changed && view_.lines() == sequence_) {
        emit refreshed();
    }
    if (overviewChanged) {
        emit overviewLogsChanged();
    }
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

void LogFollower::startFollowing() {
    const bool following = mode_ != Mode::Nothing || overview_.active;
    if (following && !poll_.isActive()) {
        poll_.start();
    } else if (!following) {
        poll_.stop();
        settle_.stop();
    }
    watchFollowedFiles();
}

void LogFollower::watchFollowedFiles() {
    if (!kWatchFiles) {
        return;
    }
    // What is followed, as watched last: nothing to do when that is the same.
    const std::vector<shoplog::FollowedLog*> logs = followedLogs();
    std::vector<std::pair<std::string, bool>> followed;
    for (shoplog::FollowedLog* log : logs) {
        followed.emplace_back(log->path(), log->exists());
    }
    std::vector<std::string> gameDirs;
    for (const Collection* collection : {&viewAll_, &overview_}) {
        gameDirs.push_back(collection->active ? collection->gameDir : std::string());
    }
    if (!watchesLost_ && followed == watchedLogs_ && gameDirs == watchedGameDirs_) {
        return;
    }
    watchedLogs_ = std::move(followed);
    watchedGameDirs_ = std::move(gameDirs);
    watchesLost_ = false;
    QSet<QString> files;
    QSet<QString> folders;
    // The view's logs come first, then their folders, then the folders new logs would appear in.
    const auto room = [&] { return files.size() + folders.size() < kMostWatched; };
    for (shoplog::FollowedLog* log : logs) {
        if (log->exists() && room()) {
            files.insert(QDir::fromNativeSeparators(fileNameText(log->path())));
        }
    }
    for (shoplog::FollowedLog* log : logs) {
        if (room()) {
            folders.insert(folderOf(QDir::fromNativeSeparators(fileNameText(log->path()))));
        }
    }
    for (const Collection* collection : {&viewAll_, &overview_}) {
        if (collection->active) {
            QString prefs = QDir::fromNativeSeparators(
                fileNameText(common::resolvePath(common::prefsFolder(collection->gameDir))));
            if (prefs.endsWith(QLatin1Char('/'))) {
                prefs.chop(1);
            }
            for (const QString& folder : upperFolders(prefs, kMostWatched)) {
                if (room()) {
                    folders.insert(folder);
                }
            }
        }
    }
    folders.remove(QString());
    const auto sync = [this](const QStringList& watched, const QSet<QString>& wanted) {
        QStringList gone;
        for (const QString& path : watched) {
            if (!wanted.contains(path)) {
                gone << path;
            }
        }
        if (!gone.isEmpty()) {
            watcher_->removePaths(gone);
        }
        QStringList added;
        const QSet<QString> have(watched.begin(), watched.end());
        for (const QString& path : wanted) {
            if (!have.contains(path) && QFileInfo::exists(path)) {
                added << path;
            }
        }
        if (!added.isEmpty()) {
            watcher_->addPaths(added);
        }
    };
    sync(watcher_->files(), files);
    sync(watcher_->directories(), folders);
}

void LogFollower::onFileChanged(const QString& path) {
    // A file removed or replaced is no longer watched; it is watched again after the look.
    if (!watcher_->files().contains(path)) {
        watchesLost_ = true;
    }
    if (!settle_.isActive()) {
        settle_.start(kSettleMs);
    }
}

void LogFollower::onFolderChanged() {
    walkWanted_ = true;
    watchesLost_ = true;
    if (!settle_.isActive()) {
        settle_.start(kSettleMs);
    }
}

}  // namespace quorvane::app
