#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <string>
#include <vector>

#include "common/file_system.h"

class QFileSystemWatcher;

namespace quorvane::app {

// Tells, by one signal, when followed files are to be looked at again: shortly after the system
// tells of a change to a watched file or folder, a burst of changes giving one look; at every
// slow poll, for file systems that tell of nothing; and, for files past those the system is
// asked to watch, soon after a quick poll of their stamps finds a change. Spaces the walks for
// files that came or went, so that they take a small share of the time, without holding back
// the look at the files; a walk may run on past its look (on a thread of its own), and is told
// of when it ends. No look is due while a modal dialog waits or while one is under way: it comes
// a little later. Reads and writes no file.
class FileWatch : public QObject {
    Q_OBJECT

  public:
    // What to watch, paths in the system's bytes; where the system's watches run short, the
    // first ones are watched, the rest of the files quick-polled and the rest of the folders
    // left to the slow poll.
    struct Paths {
        // Files whose writes, replacement and removal are due a look.
        std::vector<std::string> files;
        // Folders whose entries coming or going are due a look with a walk.
        std::vector<std::string> folders;
        // Folders watched as folders are, with the folders below them and below those.
        std::vector<std::string> trees;

        friend bool operator==(const Paths&, const Paths&) = default;
    };

    explicit FileWatch(QObject* parent = nullptr);
    ~FileWatch() override;

    // Watches these from now on, and no longer what is not among them. Throws nothing but
    // std::bad_alloc, after which the next look tries again.
    void watch(Paths paths);
    // Looks are due from start until stop, which also drops any look already on its way.
    void start();
    void stop();
    // How long the slow poll waits, in milliseconds: two seconds as shipped, half a second on
    // Windows, where it alone looks.
    void setPollInterval(int milliseconds);
    int pollInterval() const;

    // A walk just ended and took this long: the next walk waits kWalkSpacing times as long.
    void walked(std::chrono::milliseconds cost);
    // A walk is wanted, as after a folder changed (one that was due could not start while
    // another ran): it comes when its time has come.
    void wantWalk();
    // Makes a look due now, with a walk when one is wanted and its time has come.
    void lookNow();

    // A walk takes at most this share of the time: it waits this many times its cost.
    static constexpr int kWalkSpacing = 20;

  signals:
    // The files are to be looked at; walk: also walk the folders for files that came or went.
    void lookDue(bool walk);

  private:
    // A file looked at by its stamp, as the system does not watch it.
    struct StampedFile {
        std::string path;
        common::FileStamp stamp;
    };

    void onFileChanged(const QString& path);
    void onFolderChanged();
    void onPoll();
    void onQuickPoll();
    void settleSoon();
    bool walkDue() const;
    // Starts the walk's own timer when a walk is wanted whose time has not come.
    void walkWhenDue();
    // Watches the first paths the system has room for, and stamps the files past them.
    void syncWatches();
    QStringList foldersToWatch() const;
    void syncWatched(const QStringList& watched, const QStringList& wanted);
    void stampUnwatched(const QStringList& nativeFiles);
    bool quickPolling() const;
    void startOrStopQuickPoll();

    Paths paths_;
    QFileSystemWatcher* watcher_ = nullptr;
    // A look soon after a change; a walk whose time has not come yet; the slow poll; the
    // quick poll of the files without a watch.
    QTimer settle_;
    QTimer walkLater_;
    QTimer poll_;
    QTimer quickPoll_;
    std::vector<StampedFile> unwatched_;
    QElapsedTimer sinceWalk_;
    std::chrono::milliseconds walkCost_{0};
    bool walkWanted_ = false;
    // The watches no longer match what is wanted: a file went, or a folder changed.
    bool watchesStale_ = false;
    bool started_ = false;
    bool looking_ = false;
};

}  // namespace quorvane::app
