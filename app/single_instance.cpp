#include "app/single_instance.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMainWindow>
#include <QThread>
#include <QWidget>

#ifdef _WIN32
#include <windows.h>
#endif

#include "app/dialogs.h"
#include "app/text_codec.h"
#include "app/window_texts.h"
#include "common/file_system.h"
#include "settings/settings.h"

namespace quorvane::app {
namespace {

constexpr int kAnswerMilliseconds = 10000;
constexpr int kRetryMilliseconds = 100;
// A lock file that still names no holder this long after it was made was left by a copy killed
// between making and writing it.
constexpr qint64 kUnwrittenLockMilliseconds = 5000;
const QByteArray kRaiseRequest = QByteArrayLiteral("quorvane: to the front\n");
const QByteArray kRaisedReply = QByteArrayLiteral("quorvane: in front\n");
constexpr qint64 kLongestRequest = 64;

// Two starts on one settings file meet under one name, however the file's path was written.
QString serverNameFor(const QString& settingsFile) {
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

template <typename Socket>
void useAbstractNames(Socket& socket) {
#ifdef Q_OS_LINUX
    // Such a name goes with the process that holds it, so a killed copy leaves none behind.
    socket.setSocketOptions(Socket::AbstractNamespaceOption);
#else
    (void)socket;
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

SingleInstance::SingleInstance(const std::string& settingsFolder, Dialogs& dialogs) {
    const QString settingsFile =
        fileNameText(common::joinPath(settingsFolder, settings::kFileName));
    // The per-user folder may not exist before the first save; the lock needs it now.
    if (!common::createFolders(settingsFolder)) {
        return;
    }
    const QString lockPath = settingsFile + QStringLiteral(".lock");
    serverName_ = serverNameFor(settingsFile);
    lock_ = std::make_unique<QLockFile>(lockPath);
    // Only whether its holder still runs makes a lock stale, never its age.
    lock_->setStaleLockTime(0);

    const QDeadlineTimer deadline(kAnswerMilliseconds);
    for (;;) {
        if (lock_->tryLock(0)) {
            listen();
            return;
        }
        if (lock_->error() != QLockFile::LockFailedError) {
            // No lock can be made here, nor can any copy save here.
            lock_.reset();
            return;
        }
        qint64 holder = 0;
        if (!lock_->getLockInfo(&holder, nullptr, nullptr)) {
            const QFileInfo unwritten(lockPath);
            if (unwritten.exists() &&
                unwritten.lastModified().msecsTo(QDateTime::currentDateTime()) >
                    kUnwrittenLockMilliseconds) {
                lock_->removeStaleLockFile();
                continue;
            }
        } else {
#ifdef _WIN32
            // Windows lets the program the user started hand the foreground on, not take it.
            ::AllowSetForegroundWindow(static_cast<DWORD>(holder));
#endif
            if (askToComeToFront(deadline)) {
                otherCopyRuns_ = true;
                lock_.reset();
                return;
            }
        }
        if (deadline.hasExpired()) {
            otherCopyRuns_ = true;
            lock_.reset();
            dialogs.showError(nullptr,
                              texts::otherCopyNotAnswering(QDir::toNativeSeparators(settingsFile),
                                                           QDir::toNativeSeparators(lockPath)));
            return;
        }
        // The holder may have taken the lock just now and not listen yet, or be closing.
        QThread::msleep(kRetryMilliseconds);
    }
}

SingleInstance::~SingleInstance() = default;

void SingleInstance::listen() {
    server_ = new QLocalServer(this);
    useAbstractNames(*server_);
#if !defined(Q_OS_LINUX) && !defined(_WIN32)
    // Where names are files, a killed copy leaves its own; the lock says no copy uses it now.
    QLocalServer::removeServer(serverName_);
#endif
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    // Without it this copy still runs alone; later starts wait and then say so.
    server_->listen(serverName_);
}

bool SingleInstance::askToComeToFront(const QDeadlineTimer& deadline) const {
    const auto left = [&deadline] { return static_cast<int>(deadline.remainingTime()); };
    QLocalSocket socket;
    useAbstractNames(socket);
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(left())) {
        return false;
    }
    socket.write(kRaiseRequest);
    if (!socket.waitForBytesWritten(left())) {
        return false;
    }
    while (!socket.canReadLine() && socket.bytesAvailable() < kLongestRequest) {
        if (!socket.waitForReadyRead(left())) {
            return false;
        }
    }
    return socket.readLine(kLongestRequest) == kRaisedReply;
}

void SingleInstance::onConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
        answer(socket);
    }
}

void SingleInstance::answer(QLocalSocket* socket) {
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
