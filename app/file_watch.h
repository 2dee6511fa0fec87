#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <string>
#include <vector>

class QFileSystemWatcher;

namespace quorvane::app {

// Tells, by one signal, when followed files are to be looked at again: shortly after the system
// tells of a change to a watched file or folder, a burst of changes giving one look; and at
// every slow poll, for file systems that tell of nothing. Spaces the walks for files that came
// or went, so that they take a small share of the time. No look is due while a modal dialog
// waits or while one is under way: it comes a little later. Reads and writes no file.
class FileWatch : public QObject {
    Q_OBJECT

  public:
    // What to watch, paths in the system's bytes; where the system's watches run short, the
    // first ones are watched and the rest looked at as the slow poll comes.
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

    // Watches these from now on, and no longer what is not among them.
    void watch(Paths paths);
    // Looks are due from start until stop, which also drops any look already on its way.
    void start();
    void stop();
    // How long the slow poll waits, in milliseconds.
    void setPollInterval(int milliseconds);

    // A walk just ended and took this long: the next walk waits kWalkSpacing times as long.
    void walked(std::chrono::milliseconds cost);
    // Makes a look due now, with a walk when one is wanted and its time has come.
    void lookNow();

    // A walk takes at most this share of the time: it waits this many times its cost.
    static constexpr int kWalkSpacing = 20;

  signals:
    // The files are to be looked at; walk: also walk the folders for files that came or went.
    void lookDue(bool walk);

  private:
    void onFileChanged(const QString& path);
    void onFolderChanged();
    void onPoll();
    void settleSoon();
    bool walkDue() const;
    // Watches the first paths the system has room for, and stamps the files past them.
    void syncWatches();
    QStringList foldersToWatch() const;
    void syncWatched(const QStringList& watched, const QStringList& wanted);

    Paths paths_;
    QFileSystemWatcher* watcher_ = nullptr;
    // A look soon after a change, or when the next walk is due; the slow poll.
    QTimer settle_;
    QTimer poll_;
    QElapsedTimer sinceWalk_;
    std::chrono::milliseconds walkCost_{0};
    bool walkWanted_ = false;
    // The watches no longer match what is wanted: a file went, or a folder changed.
    bool watchesStale_ = false;
    bool started_ = false;
    bool looking_ = false;
};

}  // namespace quorvane::app
