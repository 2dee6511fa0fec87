#include "app/file_watch.h"

#include <QApplication>
#include <QDir>
#include <QFileSystemWatcher>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <exception>
#include <unordered_map>
#include <utility>

#include "app/text_codec.h"
#include "common/file_system.h"
#include "common/folder_listing.h"

namespace quorvane::app {

namespace {

// A change is looked at this long after the system tells of it, so that a burst of writes is
// read at once.
constexpr int kSettleMs = 100;
#ifdef _WIN32
// Windows watches a folder through a handle that keeps the folder from being removed or renamed,
// so nothing is watched there: the slow poll comes often enough to follow instead.
constexpr bool kWatchNatively = false;
constexpr int kPollMs = 500;
#else
constexpr bool kWatchNatively = true;
constexpr int kPollMs = 2000;
#endif
// Files without a watch have their stamps looked at this often, so that what is appended to
// them shows within a second, as it does for a watched one.
constexpr int kQuickPollMs = 500;
// At most this many files and folders are watched; a very large Prefs tree's rest is left to
// the polls, where watching it all would take the system's and Qt's time.
constexpr qsizetype kMostWatched = 1024;

// A path as the system's watcher names it: '/' separators, no separator at the end.
QString watchName(const std::string& path) {
    QString name = QDir::fromNativeSeparators(fileNameText(path));
    if (name.size() > 1 && name.endsWith(QLatin1Char('/'))) {
        name.chop(1);
    }
    return name;
}

// The folders below folder that the walk of the tree enters, as the core lists them (links
// followed, hidden ones left out), in listing order.
std::vector<std::string> subFoldersOf(const common::OpenFolder& folder) {
    std::vector<std::string> names;
    for (common::FolderEntry& entry : folder.entries()) {
        if (entry.kind == common::EntryKind::kFolder) {
            names.push_back(std::move(entry.name));
        }
    }
    return names;
}

// root and the folders below it and below those, each folder before those below it, at most
// `most` of them, as watch names.
QStringList treeFolders(const std::string& root, qsizetype most) {
    QStringList folders{watchName(root)};
    const common::OpenFolder top(root);
    for (const std::string& child : subFoldersOf(top)) {
        if (folders.size() >= most) {
            break;
        }
        const common::OpenFolder childFolder(top, child);
        folders << watchName(childFolder.path());
        for (const std::string& grandchild : subFoldersOf(childFolder)) {
            if (folders.size() >= most) {
                break;
            }
            folders << watchName(common::joinPath(childFolder.path(), grandchild));
        }
    }
    return folders;
}

}  // namespace

FileWatch::FileWatch(QObject* parent) : QObject(parent) {
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this,
            [this](const QString& path) { onFileChanged(path); });
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this,
            [this](const QString&) { onFolderChanged(); });
    settle_.setSingleShot(true);
    connect(&settle_, &QTimer::timeout, this, [this] { lookNow(); });
    walkLater_.setSingleShot(true);
    connect(&walkLater_, &QTimer::timeout, this, [this] { lookNow(); });
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, [this] { onPoll(); });
    quickPoll_.setInterval(kQuickPollMs);
    connect(&quickPoll_, &QTimer::timeout, this, [this] { onQuickPoll(); });
    sinceWalk_.start();
}

FileWatch::~FileWatch() = default;

void FileWatch::watch(Paths paths) {
    if (paths == paths_ && !watchesStale_) {
        return;
    }
    paths_ = std::move(paths);
    syncWatches();
}

void FileWatch::start() {
    started_ = true;
    if (!poll_.isActive()) {
        poll_.start();
    }
    startOrStopQuickPoll();
}

void FileWatch::stop() {
    started_ = false;
    poll_.stop();
    quickPoll_.stop();
    settle_.stop();
    walkLater_.stop();
}

void FileWatch::setPollInterval(int milliseconds) {
    poll_.setInterval(milliseconds);
    startOrStopQuickPoll();
}

int FileWatch::pollInterval() const {
    return poll_.interval();
}

bool FileWatch::quickPolling() const {
    // Where the slow poll comes as often, it looks at these files as well.
    return started_ && !unwatched_.empty() && poll_.interval() > kQuickPollMs;
}

void FileWatch::startOrStopQuickPoll() {
    if (!quickPolling()) {
        quickPoll_.stop();
    } else if (!quickPoll_.isActive()) {
        quickPoll_.start();
    }
}

void FileWatch::walked(std::chrono::milliseconds cost) {
    walkCost_ = cost;
    sinceWalk_.restart();
}

bool FileWatch::walkDue() const {
    return walkWanted_ && sinceWalk_.elapsed() >= kWalkSpacing * walkCost_.count();
}

void FileWatch::wantWalk() {
    if (!started_) {
        return;
    }
    walkWanted_ = true;
    walkWhenDue();
}

void FileWatch::walkWhenDue() {
    if (walkWanted_ && !walkLater_.isActive()) {
        // A timer of its own, so that changes to files are not held back until then.
        walkLater_.start(static_cast<int>(
            std::max<qint64>(kSettleMs, kWalkSpacing * walkCost_.count() - sinceWalk_.elapsed())));
    }
}

void FileWatch::lookNow() {
    if (looking_ || QApplication::activeModalWidget() != nullptr) {
        // A dialog waits for the user, or a look is under way: look again a little later.
        settle_.start(kSettleMs);
        return;
    }
    if (watchesStale_) {
        try {
            syncWatches();
        } catch (const std::exception&) {
            // The polls look all the same, and the next look tries again.
        }
    }
    const bool walk = walkDue();
    if (walk) {
        walkWanted_ = false;
        walkLater_.stop();
    } else {
        walkWhenDue();
    }
    looking_ = true;
    const auto lookEnded = qScopeGuard([this] { looking_ = false; });
    emit lookDue(walk);
}

void FileWatch::settleSoon() {
    if (!settle_.isActive()) {
        settle_.start(kSettleMs);
    }
}

void FileWatch::onFileChanged(const QString& path) {
    if (!started_) {
        return;
    }
    // A file removed or replaced is no longer watched; it is watched again before the look.
    if (!watcher_->files().contains(path)) {
        watchesStale_ = true;
    }
    settleSoon();
}

void FileWatch::onFolderChanged() {
    if (!started_) {
        return;
    }
    walkWanted_ = true;
    // A folder that came may be one to watch.
    watchesStale_ = true;
    settleSoon();
}

void FileWatch::onPoll() {
    walkWanted_ = true;
    lookNow();
}

void FileWatch::onQuickPoll() {
    bool changed = false;
    for (StampedFile& file : unwatched_) {
        const common::FileStamp now = common::fileStamp(file.path);
        if (now != file.stamp) {
            file.stamp = now;
            changed = true;
        }
    }
    if (changed) {
        settleSoon();
    }
}

QStringList FileWatch::foldersToWatch() const {
    QStringList folders;
    QSet<QString> seen;
    const auto add = [&](const QString& folder) {
        if (!folder.isEmpty() && !seen.contains(folder)) {
            seen.insert(folder);
            folders << folder;
        }
    };
    for (const std::string& folder : paths_.folders) {
        add(watchName(folder));
    }
    for (const std::string& tree : paths_.trees) {
        for (const QString& folder : treeFolders(tree, kMostWatched)) {
            add(folder);
        }
    }
    return folders;
}

void FileWatch::syncWatches() {
    // Stale until done, so that a sync that fails is tried again.
    watchesStale_ = true;
    QStringList files;
    QStringList folders;
    if (kWatchNatively) {
        // The files first, then their folders, then the folders new files would appear in.
        qsizetype room = kMostWatched;
        for (const std::string& file : paths_.files) {
            // Watched as written; one that stands in another letter case is left to the stamps.
            if (room > 0 && common::fileExistsAsWritten(file)) {
                files << watchName(file);
                --room;
            }
        }
        for (const QString& folder : foldersToWatch()) {
            if (room == 0) {
                break;
            }
            if (common::OpenFolder(fileNameBytes(folder)).isOpen()) {
                folders << folder;
                --room;
            }
        }
    }
    syncWatched(watcher_->files(), files);
    syncWatched(watcher_->directories(), folders);
    stampUnwatched(watcher_->files());
    watchesStale_ = false;
}

void FileWatch::syncWatched(const QStringList& watched, const QStringList& wanted) {
    const QSet<QString> want(wanted.begin(), wanted.end());
    QStringList gone;
    for (const QString& path : watched) {
        if (!want.contains(path)) {
            gone << path;
        }
    }
    if (!gone.isEmpty()) {
        watcher_->removePaths(gone);
    }
    const QSet<QString> have(watched.begin(), watched.end());
    QStringList added;
    for (const QString& path : wanted) {
        if (!have.contains(path)) {
            added << path;
        }
    }
    if (!added.isEmpty()) {
        watcher_->addPaths(added);
    }
}

void FileWatch::stampUnwatched(const QStringList& nativeFiles) {
    const QSet<QString> watched(nativeFiles.begin(), nativeFiles.end());
    // A file stamped before keeps its stamp, so that a change since is still seen.
    std::unordered_map<std::string, common::FileStamp> before;
    for (StampedFile& file : unwatched_) {
        before.emplace(std::move(file.path), file.stamp);
    }
    std::vector<StampedFile> unwatched;
    for (const std::string& file : paths_.files) {
        if (watched.contains(watchName(file))) {
            continue;
        }
        const auto known = before.find(file);
        unwatched.push_back(
            {file, known != before.end() ? known->second : common::fileStamp(file)});
    }
    unwatched_ = std::move(unwatched);
    startOrStopQuickPoll();
}

}  // namespace quorvane::app
