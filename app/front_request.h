#pragma once

#include <QObject>
#include <QString>

class QDeadlineTimer;
class QLocalServer;
class QLocalSocket;

namespace quorvane::app {

// The request a later start on a settings file sends to the copy that runs on it: to bring its
// window to the front. Both meet under a local socket name of that settings file.

// The name the copies of settingsFile meet under, however the file's path was written.
QString meetingNameFor(const QString& settingsFile);

// Asks the copy listening under name to bring its window to the front; true when it answered
// before deadline that its window is in front. False where none listens, where it closes
// without an answer (it has no window yet or any more) or does not answer in time. Blocks; needs
// no event loop. Throws nothing but std::bad_alloc.
bool askToComeToFront(const QString& name, const QDeadlineTimer& deadline);

// Listens under a name while it lives, and answers each request by bringing this copy's window
// to the front: the open modal dialog, else the main window, unminimized. Needs the QApplication
// and its event loop to answer.
class FrontRequestServer : public QObject {
    Q_OBJECT

  public:
    // Listening fails quietly: this copy then runs alone all the same, and later starts wait and
    // then say so.
    FrontRequestServer(const QString& name, QObject* parent = nullptr);

    bool isListening() const;

  private:
    void onConnection();
    void answer(QLocalSocket* socket);

    QLocalServer* server_ = nullptr;
};

}  // namespace quorvane::app
