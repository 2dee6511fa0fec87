#include "app/front_request.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QWidget>

namespace quorvane::app {
namespace {

const QByteArray kRaiseRequest = QByteArrayLiteral("quorvane: to the front\n");
const QByteArray kRaisedReply = QByteArrayLiteral("quorvane: in front\n");
constexpr qint64 kLongestRequest = 64;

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

bool askToComeToFront(const QString& name, const QDeadlineTimer& deadline) {
    const auto left = [&deadline] { return static_cast<int>(deadline.remainingTime()); };
    QLocalSocket socket;
    useAbstractNames(socket);
    socket.connectToServer(name);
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

FrontRequestServer::FrontRequestServer(const QString& name, QObject* parent) : QObject(parent) {
    server_ = new QLocalServer(this);
    useAbstractNames(*server_);
#if !defined(Q_OS_LINUX) && !defined(_WIN32)
    // Where names are files, a killed copy leaves its own; the lock says no copy uses it now.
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
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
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
