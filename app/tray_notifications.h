#pragma once

#include <QString>

#include "app/desktop_notifications.h"

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace quorvane::app {

// Notifications as the tray icon's messages, which Windows 10 and 11 show as toasts. The icon is
// there only while the switch is on; its menu shows the window, turns notifications off or quits.
class TrayNotifications : public DesktopNotifications {
    Q_OBJECT

  public:
    explicit TrayNotifications(QObject* parent = nullptr);
    ~TrayNotifications() override;

    bool available() override;
    QString whyNot() const override { return whyNot_; }
    void tell(const Notice& notice) override;
    void setOn(bool on) override;

  protected:
    // The menu's texts follow the language installed.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void retranslate();

    QSystemTrayIcon* icon_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* show_ = nullptr;
    QAction* off_ = nullptr;
    QAction* quit_ = nullptr;
    QString whyNot_;
    // What the click on the last message shows: the tray shows one message at a time.
    int lastRow_ = -1;
};

}  // namespace quorvane::app
