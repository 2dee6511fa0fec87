#include "app/dbus_notifications.h"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QVariantMap>
#include <csignal>
#include <memory>
#include <string>

#include "app/window_texts.h"
#include "tests/app/qt_helpers.h"
#include "tests/support/temp_dir.h"

namespace quorvane::testing {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// A notification service of the test's own: keeps each Notify's arguments, answers with ids
// from 7 on, or fails each call when failing is set.
class NotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

  public:
    struct Call {
        QString appName;
        uint replacesId;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        int timeout;
    };

    std::vector<Call> calls;
    bool failing = false;

  public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout) {
        static_cast<void>(hints);
        if (failing) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("the service broke"));
            return 0;
        }
        calls.push_back({appName, replacesId, icon, summary, body, actions, timeout});
        return static_cast<uint>(6 + calls.size());
    }
};

// A session bus of the test's own, with no services of the system's, and the test's
// notification service on a connection of its own when the test registers it.
class DBusNotificationsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new TempDir();
        const std::string config =
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:dir=" +
            folder_->path().string() +
            "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
            "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
            "<allow own=\"*\"/></policy></busconfig>\n";
        const auto configFile = folder_->writeFile("bus.conf", config);
        QProcess daemon;
        daemon.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--config-file=") + QString::fromStdString(configFile.string()),
             QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1"),
             QStringLiteral("--fork")});
        if (!daemon.waitForFinished(10000) || daemon.exitCode() != 0) {
            return;
        }
        const QStringList lines =
            QString::fromUtf8(daemon.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        if (lines.size() >= 2) {
            address_ = lines[0].trimmed();
            pid_ = lines[1].trimmed().toLongLong();
        }
    }

    static void TearDownTestSuite() {
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        if (pid_ > 0) {
            ::kill(static_cast<pid_t>(pid_), SIGTERM);
        }
        delete folder_;
    }

    void SetUp() override {
        if (address_.isEmpty()) {
            GTEST_SKIP() << "dbus-daemon could not start a bus here";
        }
    }

    void TearDown() override {
        QDBusConnection serviceBus = bus(QStringLiteral("service"));
        serviceBus.unregisterObject(kPath);
        serviceBus.unregisterService(kService);
    }

    static QDBusConnection bus(const QString& name) {
        return QDBusConnection::connectToBus(address_, name);
    }

    // Registers the service; false when the bus would not have it.
    bool registerService() {
        QDBusConnection serviceBus = bus(QStringLiteral("service"));
        return serviceBus.registerObject(kPath, &service, QDBusConnection::ExportAllSlots) &&
               serviceBus.registerService(kService);
    }

    void invokeAction(uint id, const QString& action) {
        QDBusMessage signal =
            QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
        signal << id << action;
        bus(QStringLiteral("service")).send(signal);
    }

    NotificationService service;

    static inline TempDir* folder_ = nullptr;
    static inline QString address_;
    static inline qint64 pid_ = 0;
};

TEST_F(DBusNotificationsTest, NotifySendsTheTitleTheEscapedBodyAndTheDefaultAction) {
    ASSERT_TRUE(registerService());
    app::DBusNotifications notifications(bus(QStringLiteral("client")), kService);
    EXPECT_TRUE(notifications.available());
    EXPECT_TRUE(notifications.whyNot().isEmpty());
    notifications.tell({QStringLiteral("Alpha"), QStringLiteral("1.234 Credits\n<b>a & b</b>"), 0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.calls.empty(); }, kDeadlineMs));
    const NotificationService::Call& call = service.calls.front();
    EXPECT_EQ(call.appName, "Quorvane");
    EXPECT_EQ(call.replacesId, 0u);
    EXPECT_EQ(call.icon, "quorvane");
    EXPECT_EQ(call.summary, "Alpha");
    EXPECT_EQ(call.body, "1.234 Credits\n&lt;b&gt;a &amp; b&lt;/b&gt;");
    EXPECT_EQ(call.actions, (QStringList{"default", app::texts::showNotificationAction()}));
    EXPECT_EQ(call.timeout, -1);
}

TEST_F(DBusNotificationsTest, TheDefaultActionOfANotificationToldActivatesItsRow) {
    ASSERT_TRUE(registerService());
    app::DBusNotifications notifications(bus(QStringLiteral("client")), kService);
    QSignalSpy activated(&notifications, &app::DesktopNotifications::activated);
    notifications.tell({QStringLiteral("Alpha"), QStringLiteral("1 Credits\na"), 3});
    notifications.tell({QStringLiteral("2 Verkäufe"), QStringLiteral("Alpha, Beta"), -1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.calls.size() == 2; }, kDeadlineMs));
    // The ids come with the replies, in the order of the calls: once the second's click is
    // heard, both are known.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            invokeAction(8, QStringLiteral("default"));
            return QTest::qWaitFor([&] { return !activated.isEmpty(); }, 20);
        },
        kDeadlineMs));

    invokeAction(7, QStringLiteral("other"));
    invokeAction(99, QStringLiteral("default"));
    invokeAction(7, QStringLiteral("default"));
    // The signals come in the order sent: the second's clicks, then the first's default action.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return activated.last().value(0).toInt() != -1; }, kDeadlineMs));
    QList<int> rows;
    for (const QList<QVariant>& arguments : activated) {
        rows << arguments.value(0).toInt();
    }
    EXPECT_EQ(rows.count(3), 1);
    EXPECT_EQ(rows.back(), 3);
    EXPECT_EQ(rows.count(-1), rows.size() - 1);
}

TEST_F(DBusNotificationsTest, AMissingServiceIsToldAndNothingIsSent) {
    app::DBusNotifications notifications(bus(QStringLiteral("client")), kService);
    EXPECT_FALSE(notifications.available());
    EXPECT_EQ(notifications.whyNot(), app::texts::noNotificationService());
}

TEST_F(DBusNotificationsTest, NoBusIsToldAsSuch) {
    app::DBusNotifications notifications(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                      QStringLiteral("nowhere")),
        kService);
    EXPECT_FALSE(notifications.available());
    EXPECT_EQ(notifications.whyNot(), app::texts::noSessionBus());
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

TEST_F(DBusNotificationsTest, AServiceThatFailsMakesItUnavailableWithItsReason) {
    ASSERT_TRUE(registerService());
    service.failing = true;
    app::DBusNotifications notifications(bus(QStringLiteral("client")), kService);
    QSignalSpy unavailable(&notifications, &app::DesktopNotifications::unavailable);
    ASSERT_TRUE(notifications.available());
    notifications.tell({QStringLiteral("Alpha"), QStringLiteral("1 Credits\na"), 0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return unavailable.size() == 1; }, kDeadlineMs));
    EXPECT_EQ(notifications.whyNot(),
              app::texts::notificationFailed(QStringLiteral("the service broke")));
}

}  // namespace
}  // namespace quorvane::testing

#include "dbus_notifications_test.moc"
