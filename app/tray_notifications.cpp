/*
 * Shows notices as messages of a system tray icon and turns clicks into the signals of
 * DesktopNotifications. Menu actions are forwarded signal to signal, a click on the icon asks for
 * the window, and a click on a message reports the row tell() stored last. The menu is also where
 * language changes are noticed, which set its texts anew.
 */
#include "app/tray_notifications.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QSystemTrayIcon>

#include "app/window_texts.h"

namespace quorvane::app {

TrayNotifications::TrayNotifications(QObject* parent)
    : DesktopNotifications(parent), icon_(new QSystemTrayIcon(this)), menu_(new QMenu()) {
    icon_->setIcon(QApplication::windowIcon());
    icon_->setToolTip(texts::programName());
    show_ = menu_->addAction(QString());
    off_ = menu_->addAction(QString());
    menu_->addSeparator();
    quit_ = menu_->addAction(QString());
    // The actions are made without text and filled here, so all three must exist by now.
    retranslate();
    // Qt sends LanguageChange to top-level widgets, and this object is no widget, so it listens
    // through the parentless menu.
    menu_->installEventFilter(this);
    connect(show_, &QAction::triggered, this, &DesktopNotifications::showWindowAsked);
    connect(off_, &QAction::triggered, this, &DesktopNotifications::turnOffAsked);
    connect(quit_, &QAction::triggered, this, &DesktopNotifications::quitAsked);
    icon_->setContextMenu(menu_);
    // messageClicked carries no row, so lastRow_ is read at the click: after tell() for rows 3 and
    // 7 it gives 7.
    connect(icon_, &QSystemTrayIcon::messageClicked, this, [this] { emit activated(lastRow_); });
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                    emit showWindowAsked();
                }
            });
}

// The menu has no parent widget: the tray holds it without owning it.
TrayNotifications::~TrayNotifications() {
    delete menu_;
}

bool TrayNotifications::eventFilter(QObject* watched, QEvent* event) {
    if (watched == menu_ && event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    // false passes the event on, so the menu still handles it itself.
    return false;
}

void TrayNotifications::retranslate() {
    show_->setText(texts::showNotificationAction());
    off_->setText(texts::turnNotificationsOff());
    quit_->setText(texts::quitCommand());
}

bool TrayNotifications::available() {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        whyNot_ = texts::noNotificationService();
        return false;
    }
    whyNot_.clear();
    return true;
}

void TrayNotifications::tell(const Notice& notice) {
    lastRow_ = notice.row;
    icon_->showMessage(notice.title, notice.body, QSystemTrayIcon::Information);
}

void TrayNotifications::setOn(bool on) {
    icon_->setVisible(on);
}

#ifdef _WIN32
// Windows' Qt is built without D-Bus: the tray is its one way.
std::unique_ptr<DesktopNotifications> platformNotifications(const QString& service) {
    static_cast<void>(service);
    return std::make_unique<TrayNotifications>();
}
#endif

}  // namespace quorvane::app
