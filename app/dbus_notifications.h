#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QString>

#include "app/desktop_notifications.h"

namespace quorvane::app {

// Notifications through the org.freedesktop.Notifications interface of service on bus: Notify
// with the default action, whose ActionInvoked is the click. The calls wait for no answer.
class DBusNotifications : public DesktopNotifications {
    Q_OBJECT

  public:
    DBusNotifications(QDBusConnection bus, QString service, QObject* parent = nullptr);

    bool available() override;
    QString whyNot() const override { return whyNot_; }
    void tell(const Notice& notice) override;

  private slots:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

  private:
    QDBusConnection bus_;
    QString service_;
    QString whyNot_;
    // The rows of the notifications shown, by the id the service gave them.
    QHash<uint, int> targets_;
};

}  // namespace quorvane::app
