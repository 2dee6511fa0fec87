#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <string>

class QLockFile;

namespace quorvane::app {

// The lock beside a settings file (QuorvaneCfg.ini.lock) that the one copy running on that file
// holds. Only whether its holder still runs makes a lock stale, never its age. Needs no event
// loop. Throws nothing but std::bad_alloc.
class InstanceLock {
  public:
    // What one try to take the lock found.
    enum class Outcome {
        kTaken,
        // Another copy that still runs holds it, or it is being made this moment.
        kHeld,
        // No lock can be made here (a folder that cannot be written), nor can any copy save here.
        kUnavailable,
    };

    // The lock of the settings file in settingsFolder; takes nothing yet.
    explicit InstanceLock(const std::string& settingsFolder);
    // Lets go of the lock where it is held.
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Tries once, without waiting, to take the lock; takes over the lock of a copy that was
    // killed, and one that names no holder five seconds after it was made (its copy was killed
    // between making and writing it). Creates the settings folder where it is missing, as the
    // first save would.
    Outcome tryTake();
    // The process id the lock file names as its holder; 0 where it names none.
    qint64 holder() const;
    // The lock file names a holder on this computer: as tryTake takes over the lock of a copy
    // here that ended, one found held then still runs.
    bool holderOnThisComputer() const;
    // Lets go of the lock; a later tryTake may take it again.
    void release();

    const QString& settingsFile() const { return settingsFile_; }
    const QString& lockPath() const { return lockPath_; }

  private:
    std::string settingsFolder_;
    QString settingsFile_;
    QString lockPath_;
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace quorvane::app
