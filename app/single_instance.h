#pragma once

#include <QObject>
#include <chrono>
#include <memory>
#include <string>

namespace quorvane::app {

class Dialogs;
class FrontRequestServer;
class InstanceLock;

// One running copy per settings file, so that no copy's close writes its state over another's.
// The copy that holds the lock beside the settings file (InstanceLock) brings its window to the
// front when another start on that file asks it to (FrontRequestServer, askToComeToFront); the
// other start then ends without touching the settings file. Copies of different settings files
// run side by side.
class SingleInstance : public QObject {
    Q_OBJECT

  public:
    // How long a later start waits for the running copy to answer or let go of the lock.
    static constexpr std::chrono::milliseconds kAnswerWait{10000};

    // Takes the lock of the settings file in settingsFolder, taking over the lock of a copy that
    // was killed; or asks the copy that holds it to come to the front, and tells the user through
    // dialogs when it does not answer within answerWait (a copy that hangs, or one on another
    // computer), or at once where another user holds the place it would ask at (MeetingPlace),
    // which is then not asked. Where no lock can be made (a folder that cannot be written, where no copy can
    // save either), this copy runs as if there were none. Needs the QApplication. Throws nothing
    // but std::bad_alloc.
    SingleInstance(const std::string& settingsFolder, Dialogs& dialogs,
                   std::chrono::milliseconds answerWait = kAnswerWait);
    // Lets go of the lock.
    ~SingleInstance() override;

    // True when another copy runs on this settings file, so this one is to end at once.
    bool otherCopyRuns() const { return otherCopyRuns_; }

  private:
    std::unique_ptr<InstanceLock> lock_;
    FrontRequestServer* server_ = nullptr;
    bool otherCopyRuns_ = false;
};

}  // namespace quorvane::app
