#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "app/desktop_notifications.h"
#include "app/overview_window.h"
#include "app/sale_notifier.h"

class QAction;

namespace quorvane::app {

class LogFollower;

// The menu item "Verkäufe melden" and what it turns on: the notifier of sales over the desktop's
// notifications. Where they cannot be told, the item stays as the user set it, nothing is told,
// and its tool tip says why; the desktop's news that they can or cannot is applied as it comes.
class NotificationSwitch : public QObject {
    Q_OBJECT

  public:
    // action is the checkable menu item, checked as storedOn; desktop tells the notices.
    NotificationSwitch(QAction& action, LogFollower& follower,
                       std::unique_ptr<DesktopNotifications> desktop, bool storedOn,
                       QObject* parent = nullptr);
    ~NotificationSwitch() override;

    // The main window's list changed.
    void showList(const ListedCharacters& list);
    // The user's choice in this run, nullopt when they made none.
    std::optional<bool> choice() const { return choice_; }
    // Sets the texts anew in the language installed.
    void retranslate();
    // Tells text once under the program's name, while on and the desktop can tell.
    void tellOnce(const QString& text);

  signals:
    // A notification was clicked: the window comes to the front showing row, -1 for "Alle".
    void showAsked(int row);
    // The tray's menu asked for the window, or to quit.
    void showWindowAsked();
    void quitAsked();

  private:
    // Follows and tells while the item is checked and the desktop can tell.
    void apply();
    void onToggled(bool on);

    QAction& action_;
    std::unique_ptr<DesktopNotifications> desktop_;
    SaleNotifier notifier_;
    ListedCharacters list_;
    std::optional<bool> choice_;
    // The tool tip says why nothing is told.
    bool toldWhyNot_ = false;
};

}  // namespace quorvane::app
