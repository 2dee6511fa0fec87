#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <chrono>

class QDeadlineTimer;
class QLocalServer;
class QLocalSocket;

namespace quorvane::app {

// The request a later start on a settings file sends to the copy that runs on it: to bring its
// window to the front. Both meet at a place of that settings file that only the user's own
// copies reach.

// The name within the meeting place of the copies of settingsFile, however the file's path was
// written.
QString meetingNameFor(const QString& settingsFile);

// Where the copies of one settings file meet. On Windows a pipe of the meeting name that only
// the user may open. Elsewhere a socket file of that name, mode 0700, in the user's own runtime
// folder: $XDG_RUNTIME_DIR where that is a folder of the user's own that no one else may enter,
// else "quorvane-<user id>" in the temporary folder, made with mode 0700 (and set so where it
// is the user's own with looser permissions).
struct MeetingPlace {
    // Where to listen and whom to ask; empty where there is no such place.
    QString name;
    // The folder found where the runtime folder should be, when another user owns it (made
    // first by them): then name is empty, and foreignOwner is that user's id.
    QString foreignFolder;
    qint64 foreignOwner = -1;
};

// The meeting place of settingsFile, making the runtime folder where it is missing. Throws
// nothing but std::bad_alloc.
MeetingPlace meetingPlaceFor(const QString& settingsFile);

// What a copy asked to come to the front gave.
struct FrontAnswer {
    enum class Kind {
        // Its window is in front.
        kInFront,
        // None listens, it closed without an answer (it has no window yet or any more), or did
        // not answer in time.
        kNoAnswer,
        // Another user holds the place: its socket file, or the process listening there.
        kOtherUser,
    };
    Kind kind = Kind::kNoAnswer;
    // For kOtherUser: that user's id.
    qint64 otherUser = -1;
};

// Asks the copy listening at name to bring its window to the front, before deadline. Asks
// nothing of a place another user holds. Blocks; needs no event loop. Throws nothing but
// std::bad_alloc.
FrontAnswer askToComeToFront(const QString& name, const QDeadlineTimer& deadline);

// Listens at a meeting place while it lives, and answers each request by bringing this copy's
// window to the front: the open modal dialog, else the main window, unminimized. A connection
// from another user is closed at once, and each one when it has lasted longestConnection;
// beyond kMostConnections open at once, new ones are closed at once. Needs the QApplication and
// its event loop to answer.
class FrontRequestServer : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds kLongestConnection{1000};
    static constexpr int kMostConnections = 8;

    // Listening fails quietly: this copy then runs alone all the same, and later starts wait and
    // then say so. A socket file left at name by a killed copy is replaced (the lock says that
    // no copy uses it).
    explicit FrontRequestServer(const QString& name, QObject* parent = nullptr,
                                std::chrono::milliseconds longestConnection = kLongestConnection);

    bool isListening() const;
    // The connections open now.
    int openConnections() const { return open_; }

  private:
    void onConnection();
    void answer(QLocalSocket* socket);

    QLocalServer* server_ = nullptr;
    std::chrono::milliseconds longestConnection_;
    int open_ = 0;
};

}  // namespace quorvane::app
