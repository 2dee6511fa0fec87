#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QHash>
#include <QString>
#include <optional>

#include "app/desktop_notifications.h"

class QDBusMessage;

namespace quorvane::app {

// Notifications through the org.freedesktop.Notifications interface of service on bus: Notify
// with the default action, whose ActionInvoked is the click. No call waits for its answer, so
// that a session bus that is slow or hangs holds the window up for none of them: whether the
// service is there is asked when made, and kept up to date by watching who owns its name.
class DBusNotifications : public DesktopNotifications {
    Q_OBJECT

  public:
    DBusNotifications(QDBusConnection bus, QString service, QObject* parent = nullptr);

    // What the bus last told; yes until its first answers came (see the source).
    bool available() override;
    QString whyNot() const override { return whyNot_; }
    void tell(const Notice& notice) override;

  private slots:
    void onActionInvoked(uint id, const QString& action, const QDBusMessage& message);
    void onClosed(uint id, uint reason, const QDBusMessage& message);

  private:
    // The bus's questions: who owns the service's name, and which names it starts when called.
    // Their answers come later, to learnOwner and learnActivatable.
    void askOwner();
    void askActivatable();
    void learnOwner(const QString& owner);
    void learnActivatable(bool activatable);
    // Whether the service is there as far as is known: unknown counts as there.
    bool serviceThere() const;
    // availabilityChanged() where available() now answers otherwise than before.
    void tellIfChanged(bool before);
    // An error that is no answer: the bus did not reply in time, and the question is asked again.
    bool askAgainAfter(const QDBusError& error) const;
    // Whether message comes from the service's owner: signals are heard from any sender, as a
    // match on the service's name would have Qt ask the bus for its owner and wait.
    bool fromService(const QDBusMessage& message) const;

    QDBusConnection bus_;
    QString service_;
    QString whyNot_;
    // The service's owner, its unique name (empty while none), and whether the bus starts it when
    // called: each unknown until the bus first answers.
    std::optional<QString> owner_;
    std::optional<bool> activatable_;
    // The rows of the notifications shown, by the id the service gave them.
    QHash<uint, int> targets_;
};

}  // namespace quorvane::app
