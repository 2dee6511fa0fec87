#include "app/dbus_notifications.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <utility>

#include "app/window_texts.h"

namespace quorvane::app {
namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

}  // namespace

DBusNotifications::DBusNotifications(QDBusConnection bus, QString service, QObject* parent)
    : DesktopNotifications(parent), bus_(std::move(bus)), service_(std::move(service)) {
    if (bus_.isConnected()) {
        bus_.connect(service_, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                     SLOT(onActionInvoked(uint, QString)));
        bus_.connect(service_, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                     SLOT(onClosed(uint, uint)));
    }
}

bool DBusNotifications::available() {
    if (!bus_.isConnected()) {
        whyNot_ = texts::noSessionBus();
        return false;
    }
    QDBusConnectionInterface* bus = bus_.interface();
    // A service the bus starts when called is as good as one that runs.
    const bool registered = bus && bus->isServiceRegistered(service_).value();
    const bool activatable =
        bus && !registered && bus->activatableServiceNames().value().contains(service_);
    if (!registered && !activatable) {
        whyNot_ = texts::noNotificationService();
        return false;
    }
    whyNot_.clear();
    return true;
}

void DBusNotifications::tell(const Notice& notice) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(service_, kPath, kInterface, QStringLiteral("Notify"));
    // Servers that take markup in the body would read a line's "<" and "&" as markup.
    call << texts::programName() << uint(0) << QStringLiteral("quorvane") << notice.title
         << notice.body.toHtmlEscaped()
         << QStringList{kDefaultAction, texts::showNotificationAction()} << QVariantMap()
         << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, row = notice.row](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    whyNot_ = texts::notificationFailed(reply.error().message());
                    emit unavailable();
                    return;
                }
                targets_.insert(reply.value(), row);
            });
}

void DBusNotifications::onActionInvoked(uint id, const QString& action) {
    const auto target = targets_.constFind(id);
    if (target == targets_.constEnd() || action != kDefaultAction) {
        return;
    }
    emit activated(*target);
}

void DBusNotifications::onClosed(uint id, uint reason) {
    static_cast<void>(reason);
    targets_.remove(id);
}

std::unique_ptr<DesktopNotifications> platformNotifications(const QString& service) {
    return std::make_unique<DBusNotifications>(QDBusConnection::sessionBus(), service);
}

}  // namespace quorvane::app
