#include "app/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#ifdef _WIN32
#include <windows.h>
#else
#include <pwd.h>

#include <QFile>
#endif

#include "app/dialogs.h"
#include "app/front_request.h"
#include "app/instance_lock.h"
#include "app/window_texts.h"

namespace quorvane::app {
namespace {

constexpr int kRetryMilliseconds = 100;

// A user as the message names them: the name and id, or the id where the name is not known.
QString userText(qint64 id) {
#ifndef _WIN32
    if (const passwd* user = ::getpwuid(static_cast<uid_t>(id))) {
        return QFile::decodeName(user->pw_name) + QStringLiteral(" (") + QString::number(id) +
               QLatin1Char(')');
    }
#endif
    return QString::number(id);
}

}  // namespace

SingleInstance::SingleInstance(const std::string& settingsFolder, Dialogs& dialogs,
                               std::chrono::milliseconds answerWait)
    : lock_(std::make_unique<InstanceLock>(settingsFolder)) {
    const MeetingPlace place = meetingPlaceFor(lock_->settingsFile());
    const QDeadlineTimer deadline(answerWait);
    // Another user holds the place where this copy would ask the running one: neither asked
    // nor trusted, this start ends saying so.
    const auto endAtForeignPlace = [&](const QString& found, qint64 owner) {
        otherCopyRuns_ = true;
        dialogs.showError(nullptr, texts::otherCopyPlaceOfAnotherUser(
                                       QDir::toNativeSeparators(lock_->settingsFile()),
                                       QDir::toNativeSeparators(found), userText(owner)));
        lock_.reset();
    };
    for (;;) {
        switch (lock_->tryTake()) {
            case InstanceLock::Outcome::kTaken:
                if (!place.name.isEmpty()) {
                    server_ = new FrontRequestServer(place.name, this);
                }
                return;
            case InstanceLock::Outcome::kUnavailable:
                lock_.reset();
                return;
            case InstanceLock::Outcome::kHeld:
                break;
        }
        if (place.name.isEmpty() && place.foreignOwner >= 0) {
            endAtForeignPlace(place.foreignFolder, place.foreignOwner);
            return;
        }
        if (const qint64 holder = lock_->holder(); holder != 0 && !place.name.isEmpty()) {
#ifdef _WIN32
            // Windows lets the program the user started hand the foreground on, not take it.
            ::AllowSetForegroundWindow(static_cast<DWORD>(holder));
#endif
            const FrontAnswer answer = askToComeToFront(place.name, deadline);
            if (answer.kind == FrontAnswer::Kind::kInFront) {
                otherCopyRuns_ = true;
                lock_.reset();
                return;
            }
            if (answer.kind == FrontAnswer::Kind::kOtherUser) {
                endAtForeignPlace(place.name, answer.otherUser);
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
