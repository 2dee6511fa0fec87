#include "app/instance_lock.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include <QDateTime>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include "app/text_codec.h"
#include "common/file_system.h"
#include "settings/settings.h"

namespace quorvane::app {
namespace {

// A lock file that still names no holder this long after it was made was left by a copy killed
// between making and writing it.
constexpr qint64 kUnwrittenLockMilliseconds = 5000;

// This computer as QLockFile names the holder's: on Windows by its computer name, which is not
// the host name QSysInfo gives.
QString thisComputer() {
#ifdef _WIN32
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (GetComputerNameW(name, &size)) {
        return QString::fromWCharArray(name, static_cast<qsizetype>(size));
    }
#endif
    return QSysInfo::machineHostName();
}

}  // namespace

InstanceLock::InstanceLock(const std::string& settingsFolder)
    : settingsFolder_(settingsFolder),
      settingsFile_(fileNameText(common::joinPath(settingsFolder, settings::kFileName))),
      lockPath_(settingsFile_ + QStringLiteral(".lock")) {}

InstanceLock::~InstanceLock() = default;

InstanceLock::Outcome InstanceLock::tryTake() {
    // The per-user folder may not exist before the first save; the lock needs it now.
    if (!common::createFolders(settingsFolder_)) {
        return Outcome::kUnavailable;
    }
    if (!lock_) {
        lock_ = std::make_unique<QLockFile>(lockPath_);
        lock_->setStaleLockTime(0);
    }
    if (lock_->tryLock(0)) {
        return Outcome::kTaken;
    }
    if (lock_->error() != QLockFile::LockFailedError) {
        lock_.reset();
        return Outcome::kUnavailable;
    }
    if (holder() == 0) {
        const QFileInfo unwritten(lockPath_);
        if (unwritten.exists() && unwritten.lastModified().msecsTo(QDateTime::currentDateTime()) >
                                      kUnwrittenLockMilliseconds) {
            lock_->removeStaleLockFile();
            if (lock_->tryLock(0)) {
                return Outcome::kTaken;
            }
        }
    }
    return Outcome::kHeld;
}

qint64 InstanceLock::holder() const {
    qint64 pid = 0;
    if (!lock_ || !lock_->getLockInfo(&pid, nullptr, nullptr)) {
        return 0;
    }
    return pid;
}

bool InstanceLock::holderOnThisComputer() const {
    qint64 pid = 0;
    QString host;
    return lock_ && lock_->getLockInfo(&pid, &host, nullptr) && pid != 0 &&
           host == thisComputer();
}

void InstanceLock::release() {
    lock_.reset();
}

}  // namespace quorvane::app
