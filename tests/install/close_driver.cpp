// Loaded into the installed executable with LD_PRELOAD, so that a test runs the program as it is
// installed, through its real start-up and close sequences: plays a user who presses OK on every
// message, answers the file dialog, and closes the window as soon as it shows. Reports what it
// saw on standard error, one line each:
//   message: TEXT   error: TEXT   file dialog: picked PATH | cancelled   window icon: SIZES
// The file dialog picks $QUORVANE_DRIVER_PICK when set, else it is cancelled.
// With $QUORVANE_DRIVER_HOLD set, the window stays open until standard input ends: the driver
// puts a window of its own in front of it, reports "window behind another" once that one is
// active, and then "window activated" whenever the program's window becomes the active one; with
// $QUORVANE_DRIVER_ORG_TAX set too, it first types that org tax into the window, as a change for
// the close to save. With $QUORVANE_DRIVER_SIGNALS_IN_SAVE set, the program's first flush of a
// new settings file to the disk first sends the program SIGTERM, SIGHUP and SIGINT, as a log-out
// may while it saves, and reports "signals sent while saving". With
// $QUORVANE_DRIVER_SIGNAL_AT_MESSAGE set, the first message shown is not answered: the driver sends
// the program SIGTERM instead, and reports "signal sent at the message".
#include <dlfcn.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QIcon>
#include <QMainWindow>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QStringList>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <string>

namespace {

void report(const char* what, const QString& text = QString()) {
    if (text.isNull()) {
        std::fprintf(stderr, "%s\n", what);
    } else {
        std::fprintf(stderr, "%s: %s\n", what, text.toUtf8().constData());
    }
    std::fflush(stderr);
}

class Driver : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) {
            noteActivation(watched);
            return false;
        }
        if (event->type() != QEvent::Show || !watched->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow()) {
            return false;
        }
        // Answered once the dialog's own event loop runs, as a user would.
        if (auto* box = qobject_cast<QMessageBox*>(widget)) {
            report(box->icon() == QMessageBox::Critical ? "error" : "message", box->text());
            if (qEnvironmentVariableIsSet("QUORVANE_DRIVER_SIGNAL_AT_MESSAGE") && !signalled_) {
                signalled_ = true;
                report("signal sent at the message");
                ::kill(::getpid(), SIGTERM);
                return false;
            }
            QTimer::singleShot(0, box, [box] {
                if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                    ok->click();
                } else {
                    box->reject();
                }
            });
        } else if (auto* files = qobject_cast<QFileDialog*>(widget)) {
            const QString pick = qEnvironmentVariable("QUORVANE_DRIVER_PICK");
            report("file dialog",
                   pick.isEmpty() ? QStringLiteral("cancelled") : QStringLiteral("picked ") + pick);
            QTimer::singleShot(0, files, [files, pick] {
                if (pick.isEmpty()) {
                    files->reject();
                } else {
                    files->selectFile(pick);
                    // Public on QDialog; QFileDialog's own check of the name runs all the same.
                    static_cast<QDialog*>(files)->accept();
                }
            });
        } else if (auto* dialog = qobject_cast<QDialog*>(widget)) {
            report("dialog", dialog->windowTitle());
            QTimer::singleShot(0, dialog, &QDialog::reject);
        } else if (auto* window = qobject_cast<QMainWindow*>(widget)) {
            QStringList sizes;
            for (const QSize& size : QApplication::windowIcon().availableSizes()) {
                sizes << QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            }
            report("window icon", sizes.isEmpty() ? QStringLiteral("none") : sizes.join(' '));
            if (qEnvironmentVariableIsSet("QUORVANE_DRIVER_HOLD")) {
                hold(window);
            } else {
                QTimer::singleShot(0, window, &QWidget::close);
            }
        }
        return false;
    }

  private:
    void hold(QMainWindow* window) {
        if (window_ != nullptr) {
            return;
        }
        window_ = window;
        if (qEnvironmentVariableIsSet("QUORVANE_DRIVER_ORG_TAX")) {
            if (auto* orgTax = window->findChild<QSpinBox*>(QStringLiteral("orgTaxSpin"))) {
                orgTax->setValue(qEnvironmentVariableIntValue("QUORVANE_DRIVER_ORG_TAX"));
            }
        }
        other_ = new QWidget(nullptr, Qt::Window);
        other_->setAttribute(Qt::WA_QuitOnClose, false);
        other_->setWindowTitle(QStringLiteral("another program"));
        QTimer::singleShot(0, other_, [this] {
            other_->show();
            other_->activateWindow();
        });
        auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(input, &QSocketNotifier::activated, this, [this, input] {
            char bytes[64];
            if (::read(STDIN_FILENO, bytes, sizeof bytes) <= 0) {
                input->setEnabled(false);
                delete other_;
                window_->close();
            }
        });
    }

    void noteActivation(QObject* watched) {
        if (other_ != nullptr && watched == other_ && !behind_) {
            behind_ = true;
            report("window behind another");
        } else if (behind_ && watched == window_) {
            report("window activated");
        }
    }

    QMainWindow* window_ = nullptr;
    QWidget* other_ = nullptr;
    bool behind_ = false;
    bool signalled_ = false;
};

// Whether fd is open on a settings file being saved: QuorvaneCfg.ini.<digits>.tmp.
bool savingSettings(int fd) {
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    const std::string path(target, length > 0 ? static_cast<std::size_t>(length) : 0);
    return path.find("/QuorvaneCfg.ini.") != std::string::npos && path.ends_with(".tmp");
}

}  // namespace

// Stands in for the system's fsync in the program.
extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const auto systems = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    static bool sent = false;
    if (!sent && qEnvironmentVariableIsSet("QUORVANE_DRIVER_SIGNALS_IN_SAVE") &&
        savingSettings(fd)) {
        sent = true;
        for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
            ::kill(::getpid(), signal);
        }
        report("signals sent while saving");
    }
    return systems(fd);
}

namespace {

void installDriver() {
    QCoreApplication::instance()->installEventFilter(new Driver(QCoreApplication::instance()));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installDriver)
