#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>

class QDeadlineTimer;
class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace quorvane::app {

class Dialogs;

// One running copy per settings file, so that no copy's close writes its state over another's.
// The copy that holds the lock beside the settings file (QuorvaneCfg.ini.lock) brings its window
// to the front when another start on that file asks it to; the other start then ends without
// touching the settings file. Copies of different settings files run side by side.
class SingleInstance : public QObject {
    Q_OBJECT

  public:
    // Takes the lock of the settings file in settingsFolder (creating that folder where it is
    // missing, as the first save would), taking over the lock of a copy that was killed; or asks
    // the copy that holds it to come to the front, and tells the user through dialogs when it
    // does not answer within ten seconds (a copy that hangs, or one on another computer). Where
    // no lock can be made (a folder that cannot be written, where no copy can save either), this
    // copy runs as if there were none. Needs the QApplication. Throws nothing but std::bad_alloc.
    SingleInstance(const std::string& settingsFolder, Dialogs& dialogs);
    // Lets go of the lock.
    ~SingleInstance() override;

    // True when another copy runs on this settings file, so this one is to end at once.
    bool otherCopyRuns() const { return otherCopyRuns_; }

  private:
    void listen();
    // True when the copy that holds the lock answered that its window is in front.
    bool askToComeToFront(const QDeadlineTimer& deadline) const;
    void onConnection();
    void answer(QLocalSocket* socket);

    QString serverName_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
    bool otherCopyRuns_ = false;
};

}  // namespace quorvane::app
