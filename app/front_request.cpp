#include "app/front_request.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#endif

namespace quorvane::app {
namespace {

const QByteArray kRaiseRequest = QByteArrayLiteral("quorvane: to the front\n");
const QByteArray kRaisedReply = QByteArrayLiteral("quorvane: in front\n");
constexpr qint64 kLongestRequest = 64;

#ifndef _WIN32
// The id of the user at the other end of a connected local socket; -1 where it is not known.
qint64 peerUser(qintptr descriptor) {
#ifdef SO_PEERCRED
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) ==
        0) {
        return credentials.uid;
    }
#else
    uid_t user = 0;
    gid_t group = 0;
    if (::getpeereid(static_cast<int>(descriptor), &user, &group) == 0) {
        return user;
    }
#endif
    return -1;
}

// True where a folder is this user's own and no one else may enter it.
bool isOwnClosedFolder(const QByteArray& folder) {
    struct stat info {};
    return ::lstat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// The user's own runtime folder, as MeetingPlace says; made where it is missing.
MeetingPlace runtimeFolder() {
    const QByteArray given = qgetenv("XDG_RUNTIME_DIR");
    if (given.startsWith('/') && isOwnClosedFolder(given)) {
        return {QFile::decodeName(given), {}, -1};
    }
    const QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/quorvane-" +
                              QByteArray::number(static_cast<qulonglong>(::geteuid()));
    // Made by whoever came first: an existing one is looked at below.
    ::mkdir(folder.constData(), 0700);
    struct stat info {};
    if (::lstat(folder.constData(), &info) != 0) {
        return {};
    }
    if (info.st_uid != ::geteuid()) {
        return {{}, QFile::decodeName(folder), info.st_uid};
    }
    if (!S_ISDIR(info.st_mode) ||
        ((info.st_mode & 077) != 0 && ::chmod(folder.constData(), 0700) != 0)) {
        return {};
    }
    return {QFile::decodeName(folder), {}, -1};
}
#endif

// True where the other end of socket is a process of this user. On Windows the pipe lets no
// other user open it.
bool fromThisUser(const QLocalSocket& socket) {
#ifdef _WIN32
    (void)socket;
    return true;
#else
    return peerUser(socket.socketDescriptor()) == static_cast<qint64>(::geteuid());
#endif
}

// Brings the window a later start wants to the front: the open modal dialog, else the main
// window, unminimized. False when there is neither (before the first or after the last window).
bool bringWindowToFront() {
    QWidget* main = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(widget) != nullptr && widget->isVisible()) {
            main = widget;
            break;
        }
    }
    QWidget* front = QApplication::activeModalWidget();
    if (main != nullptr) {
        // A minimized window hides its dialogs too.
        if (main->isMinimized()) {
            main->setWindowState(main->windowState() & ~Qt::WindowMinimized);
        }
        main->raise();
    }
    if (front == nullptr) {
        front = main;
    }
    if (front == nullptr) {
        return false;
    }
    front->raise();
    front->activateWindow();
    return true;
}

}  // namespace

QString meetingNameFor(const QString& settingsFile) {
    QString path = QFileInfo(settingsFile).absoluteFilePath();
    if (const QString canonical = QFileInfo(QFileInfo(path).path()).canonicalFilePath();
        !canonical.isEmpty()) {
        path = canonical + QLatin1Char('/') + QFileInfo(path).fileName();
    }
#ifdef _WIN32
    path = path.toCaseFolded();
#endif
    const QByteArray digest =
        QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).left(16);
    return QStringLiteral("quorvane-") + QString::fromLatin1(digest.toHex());
}

MeetingPlace meetingPlaceFor(const QString& settingsFile) {
#ifdef _WIN32
    return {meetingNameFor(settingsFile), {}, -1};
#else
    MeetingPlace place = runtimeFolder();
    if (!place.name.isEmpty()) {
        place.name += QLatin1Char('/') + meetingNameFor(settingsFile);
    }
    return place;
#endif
}

FrontAnswer askToComeToFront(const QString& name, const QDeadlineTimer& deadline) {
    using Kind = FrontAnswer::Kind;
#ifndef _WIN32
    // Not even a connection to a socket file another user made.
    struct stat info {};
    if (::lstat(QFile::encodeName(name).constData(), &info) == 0 && info.st_uid != ::geteuid()) {
        return {Kind::kOtherUser, info.st_uid};
    }
#endif
    const auto left = [&deadline] { return static_cast<int>(deadline.remainingTime()); };
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(left())) {
        return {};
    }
#ifndef _WIN32
    // Nothing is said to a listener of another user, nor taken from it.
    if (const qint64 listener = peerUser(socket.socketDescriptor());
        listener != static_cast<qint64>(::geteuid())) {
        socket.abort();
        return {Kind::kOtherUser, listener};
    }
#endif
    socket.write(kRaiseRequest);
    if (!socket.waitForBytesWritten(left())) {
        return {};
    }
    while (!socket.canReadLine() && socket.bytesAvailable() < kLongestRequest) {
        if (!socket.waitForReadyRead(left())) {
            return {};
        }
    }
    return {socket.readLine(kLongestRequest) == kRaisedReply ? Kind::kInFront : Kind::kNoAnswer,
            -1};
}

FrontRequestServer::FrontRequestServer(const QString& name, QObject* parent,
                                       std::chrono::milliseconds longestConnection)
    : QObject(parent), longestConnection_(longestConnection) {
    server_ = new QLocalServer(this);
    // A socket file or a pipe that only this user may open.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->setMaxPendingConnections(kMostConnections);
#ifndef _WIN32
    QLocalServer::removeServer(name);
#endif
    connect(server_, &QLocalServer::newConnection, this, &FrontRequestServer::onConnection);
    server_->listen(name);
}

bool FrontRequestServer::isListening() const {
    return server_->isListening();
}

void FrontRequestServer::onConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!fromThisUser(*socket) || open_ >= kMostConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++open_;
        connect(socket, &QObject::destroyed, this, [this] { --open_; });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
        // A request takes a moment; one held open longer only keeps others out.
        QTimer::singleShot(longestConnection_, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        answer(socket);
    }
}

void FrontRequestServer::answer(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() >= kLongestRequest) {
            socket->abort();
        }
        return;
    }
    // Closed without a reply where there is no window yet or any more: the later start then
    // waits for the lock.
    if (socket->readLine(kLongestRequest) == kRaiseRequest && bringWindowToFront()) {
        socket->write(kRaisedReply);
    }
    socket->disconnectFromServer();
}

}  // namespace quorvane::app
