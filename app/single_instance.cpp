#include "app/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#ifdef _WIN32
#include <windows.h>
#endif

#include "app/dialogs.h"
#include "app/front_request.h"
#include "app/instance_lock.h"
#include "app/window_texts.h"

namespace quorvane::app {
namespace {

constexpr int kRetryMilliseconds = 100;

}  // namespace

SingleInstance::SingleInstance(const std::string& settingsFolder, Dialogs& dialogs,
                               std::chrono::milliseconds answerWait)
    : lock_(std::make_unique<InstanceLock>(settingsFolder)) {
    const QString name = meetingNameFor(lock_->settingsFile());
    const QDeadlineTimer deadline(answerWait);
    for (;;) {
        switch (lock_->tryTake()) {
            case InstanceLock::Outcome::kTaken:
                server_ = new FrontRequestServer(name, this);
                return;
            case InstanceLock::Outcome::kUnavailable:
                lock_.reset();
                return;
            case InstanceLock::Outcome::kHeld:
                break;
        }
        if (const qint64 holder = lock_->holder(); holder != 0) {
#ifdef _WIN32
            // Windows lets the program the user started hand the foreground on, not take it.
            ::AllowSetForegroundWindow(static_cast<DWORD>(holder));
#endif
            if (askToComeToFront(name, deadline)) {
                otherCopyRuns_ = true;
                lock_.reset();
                return;
            }
        }
        if (deadline.hasExpired()) {
            otherCopyRuns_ = true;
            const QString settingsFile = QDir::toNativeSeparators(lock_->settingsFile());
            // A lock held by a copy that runs here is never to be deleted; one of another
            // computer's may be a copy's that ended there.
            dialogs.showError(nullptr,
                              lock_->holderOnThisComputer()
                                  ? texts::runningCopyNotAnswering(settingsFile, lock_->holder())
                                  : texts::otherCopyNotAnswering(
                                        settingsFile, QDir::toNativeSeparators(lock_->lockPath())));
            lock_.reset();
            return;
        }
        // The holder may have taken the lock just now and not listen yet, or be closing.
        QThread::msleep(kRetryMilliseconds);
    }
}

SingleInstance::~SingleInstance() = default;

}  // namespace quorvane::app
