#include "app/dbus_notifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QStringList>
#include <QVariantMap>
#include <utility>

#include "app/window_texts.h"

namespace quorvane::app {
namespace {

const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
// The bus's own service, which answers the questions about other names.
const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kBusInterface = QStringLiteral("org.freedesktop.DBus");

}  // namespace

DBusNotifications::DBusNotifications(QDBusConnection bus, QString service, QObject* parent)
    : DesktopNotifications(parent), bus_(std::move(bus)), service_(std::move(service)) {
    if (!bus_.isConnected()) {
        return;
    }
    // From any sender: fromService() picks the service's.
    bus_.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    bus_.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(onClosed(uint, uint, QDBusMessage)));
    // Watched before the questions go out: the bus tells a change of the owner after its answer
    // of the owner before, so the last one heard is the owner now.
    auto* watcher =
        new QDBusServiceWatcher(service_, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                learnOwner(newOwner);
                if (newOwner.isEmpty()) {
                    // Gone: the bus may still start it when called.
                    askActivatable();
                }
            });
    askOwner();
    askActivatable();
}

void DBusNotifications::askOwner() {
    QDBusMessage call = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusInterface,
                                                       QStringLiteral("GetNameOwner"));
    call << service_;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QString> reply = *finished;
                // An error is no owner: the name has none, or the bus could not say.
                learnOwner(reply.isError() ? QString() : reply.value());
                if (reply.isError() && askAgainAfter(reply.error())) {
                    askOwner();
                }
            });
}

void DBusNotifications::askActivatable() {
    const QDBusMessage call = QDBusMessage::createMethodCall(
        kBusService, kBusPath, kBusInterface, QStringLiteral("ListActivatableNames"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<QStringList> reply = *finished;
                learnActivatable(!reply.isError() && reply.value().contains(service_));
                if (reply.isError() && askAgainAfter(reply.error())) {
                    askActivatable();
                }
            });
}

void DBusNotifications::learnOwner(const QString& owner) {
    const bool before = serviceThere();
    owner_ = owner;
    tellIfChanged(before);
}

void DBusNotifications::learnActivatable(bool activatable) {
    const bool before = serviceThere();
    activatable_ = activatable;
    tellIfChanged(before);
}

bool DBusNotifications::serviceThere() const {
    // A service the bus starts when called is as good as one that runs.
    return !owner_ || !activatable_ || !owner_->isEmpty() || *activatable_;
}

void DBusNotifications::tellIfChanged(bool before) {
    if (serviceThere() != before) {
        emit availabilityChanged();
    }
}

bool DBusNotifications::askAgainAfter(const QDBusError& error) const {
    return bus_.isConnected() &&
           (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout);
}

bool DBusNotifications::fromService(const QDBusMessage& message) const {
    return owner_ && !owner_->isEmpty() && message.service() == *owner_;
}

bool DBusNotifications::available() {
    if (!bus_.isConnected()) {
        whyNot_ = texts::noSessionBus();
        return false;
    }
    // While the bus's first answers are pending: yes. Desktops have the service, so the start's
    // notice of what sold since is told rather than lost; a Notify goes out after the questions,
    // so where the answer is no, it comes, with availabilityChanged(), before that notice fails.
    if (!serviceThere()) {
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

void DBusNotifications::onActionInvoked(uint id, const QString& action,
                                        const QDBusMessage& message) {
    const auto target = targets_.constFind(id);
    if (!fromService(message) || target == targets_.constEnd() || action != kDefaultAction) {
        return;
    }
    emit activated(*target);
}

void DBusNotifications::onClosed(uint id, uint reason, const QDBusMessage& message) {
    static_cast<void>(reason);
    if (fromService(message)) {
        targets_.remove(id);
    }
}

std::unique_ptr<DesktopNotifications> platformNotifications(const QString& service) {
    return std::make_unique<DBusNotifications>(QDBusConnection::sessionBus(), service);
}

}  // namespace quorvane::app
