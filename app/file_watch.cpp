#include "app/file_watch.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <utility>

#include "app/text_codec.h"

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
// At most this many files and folders are watched; a very large game folder's rest is left to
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

// root and the folders below it and below those, each folder before those below it, at most
// `most` of them.
QStringList treeFolders(const QString& root, qsizetype most) {
    QStringList folders{root};
    const QDir::Filters filter = QDir::Dirs | QDir::NoDotAndDotDot;
    for (const QString& child : QDir(root).entryList(filter)) {
        if (folders.size() >= most) {
            break;
        }
        const QString childPath = root + QLatin1Char('/') + child;
        folders << childPath;
        for (const QString& grandchild : QDir(childPath).entryList(filter)) {
            if (folders.size() >= most) {
                break;
            }
            folders << childPath + QLatin1Char('/') + grandchild;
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
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, [this] { onPoll(); });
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
}

void FileWatch::stop() {
    started_ = false;
    poll_.stop();
    settle_.stop();
}

void FileWatch::setPollInterval(int milliseconds) {
    poll_.setInterval(milliseconds);
}

void FileWatch::walked(std::chrono::milliseconds cost) {
    walkCost_ = cost;
    sinceWalk_.restart();
}

bool FileWatch::walkDue() const {
    return walkWanted_ && sinceWalk_.elapsed() >= kWalkSpacing * walkCost_.count();
}

void FileWatch::lookNow() {
    if (looking_ || QApplication::activeModalWidget() != nullptr) {
        // A dialog waits for the user, or a look is under way: look again a little later.
        settle_.start(kSettleMs);
        return;
    }
    if (watchesStale_) {
        syncWatches();
    }
    const bool walk = walkDue();
    if (walk) {
        walkWanted_ = false;
    } else if (walkWanted_) {
        settle_.start(static_cast<int>(
            std::max<qint64>(kSettleMs, kWalkSpacing * walkCost_.count() - sinceWalk_.elapsed())));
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
        for (const QString& folder : treeFolders(watchName(tree), kMostWatched)) {
            add(folder);
        }
    }
    return folders;
}

void FileWatch::syncWatches() {
    watchesStale_ = false;
    QStringList files;
    QStringList folders;
    if (kWatchNatively) {
        // The files first, then their folders, then the folders new files would appear in.
        qsizetype room = kMostWatched;
        for (const std::string& file : paths_.files) {
            const QString name = watchName(file);
            if (room > 0 && QFileInfo::exists(name)) {
                files << name;
                --room;
            }
        }
        for (const QString& folder : foldersToWatch()) {
            if (room == 0) {
                break;
            }
            if (QFileInfo::exists(folder)) {
                folders << folder;
                --room;
            }
        }
    }
    syncWatched(watcher_->files(), files);
    syncWatched(watcher_->directories(), folders);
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

}  // namespace quorvane::app
