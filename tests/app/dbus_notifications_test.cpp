#include "app/dbus_notifications.h"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <QAction>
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

#include "app/log_follower.h"
#include "app/window_texts.h"
#include "tests/app/qt_helpers.h"
#include "tests/app/window_fixture.h"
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

// A session bus of the test's own, with no services of the system's: a dbus-daemon of its own
// configuration, ended with it. address is empty where it could not start.
class PrivateSessionBus {
  public:
    PrivateSessionBus() {
        const std::string config =
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
            "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:dir=" +
            folder_.path().string() +
            "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
            "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
            "<allow own=\"*\"/></policy></busconfig>\n";
        const auto configFile = folder_.writeFile("bus.conf", config);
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
            address = lines[0].trimmed();
            pid_ = lines[1].trimmed().toLongLong();
        }
    }
    ~PrivateSessionBus() {
        for (const QString& name : {QStringLiteral("client"), QStringLiteral("service")}) {
            QDBusConnection::disconnectFromBus(name);
        }
        if (pid_ > 0) {
            ::kill(static_cast<pid_t>(pid_), SIGTERM);
        }
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    QDBusConnection connection(const QString& name) const {
        return QDBusConnection::connectToBus(address, name);
    }
    // Registers service as the notification service on a connection of its own; false when the
    // bus would not have it.
    bool registerService(NotificationService& service) const {
        QDBusConnection serviceBus = connection(QStringLiteral("service"));
        return serviceBus.registerObject(kPath, &service, QDBusConnection::ExportAllSlots) &&
               serviceBus.registerService(kService);
    }
    void unregisterService() const {
        QDBusConnection serviceBus = connection(QStringLiteral("service"));
        serviceBus.unregisterObject(kPath);
        serviceBus.unregisterService(kService);
    }
    // The service's signal of a click on notification id.
    void invokeAction(uint id, const QString& action) const {
        QDBusMessage signal =
            QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
        signal << id << action;
        connection(QStringLiteral("service")).send(signal);
    }

    QString address;

  private:
    TempDir folder_;
    qint64 pid_ = 0;
};

class DBusNotificationsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { bus_ = new PrivateSessionBus(); }
    static void TearDownTestSuite() { delete bus_; }

    void SetUp() override {
        if (bus_->address.isEmpty()) {
            GTEST_SKIP() << "dbus-daemon could not start a bus here";
        }
    }
    void TearDown() override { bus_->unregisterService(); }

    static QDBusConnection bus(const QString& name) { return bus_->connection(name); }
    bool registerService() { return bus_->registerService(service); }
    void invokeAction(uint id, const QString& action) { bus_->invokeAction(id, action); }

    NotificationService service;

    static inline PrivateSessionBus* bus_ = nullptr;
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

// The window with notifications on, over the session bus the test gives it: Alpha and Beta with
// logs, a close before each start so that the next one has what sold since.
class NotifyingWindowTest : public WindowTest {
  protected:
    static void SetUpTestSuite() {
        bus_ = new PrivateSessionBus();
        // Before the first window: the program's session bus is this one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address.toUtf8());
    }
    static void TearDownTestSuite() { delete bus_; }

    void SetUp() override {
        if (bus_->address.isEmpty()) {
            GTEST_SKIP() << "dbus-daemon could not start a bus here";
        }
        ASSERT_TRUE(bus_->registerService(service));
        addCharacter("Acc", "Alpha", "10 credits: a\r\n");
        addCharacter("Acc", "Beta", "1 credits: b\r\n");
        writeSettings(storedSettings(gameDir(), "[Quorvane]\r\nMelden=1\r\n"));
    }
    void TearDown() override { bus_->unregisterService(); }

    bool toldSoon(std::size_t count) {
        return QTest::qWaitFor([&] { return service.calls.size() >= count; }, kDeadlineMs);
    }

    NotificationService service;
    static inline PrivateSessionBus* bus_ = nullptr;
};

TEST_F(NotifyingWindowTest, TellsWhatSoldSinceTheLastStartThenEachSaleWhoseClickShowsItsLog) {
    GermanDigits german;
    close(*start());
    EXPECT_TRUE(service.calls.empty()) << "nothing new at the first start";
    game.appendFile("Prefs/Acc/Beta/Playershoplog.html", "5 credits: c\r\n");

    auto form = start();
    EXPECT_TRUE(child<QAction>(*form, "notifyAction").isChecked());
    // No reason set: Qt's tool tip of an action is its text.
    EXPECT_EQ(child<QAction>(*form, "notifyAction").toolTip(), "Verkäufe melden");
    ASSERT_TRUE(toldSoon(1));
    EXPECT_EQ(service.calls[0].summary, "Quorvane");
    EXPECT_EQ(service.calls[0].body, "Seit dem letzten Start: 1 Verkauf, 5 Credits");

    game.appendFile("Prefs/Acc/Alpha/Playershoplog.html", "1234 credits: x\r\n");
    child<app::LogFollower>(*form, "logFollower").refresh();
    ASSERT_TRUE(toldSoon(2));
    EXPECT_EQ(service.calls[1].summary, "Alpha");
    EXPECT_EQ(service.calls[1].body, "1.234 Credits\n1234 credits: x");

    // The id the service gave the second notification is 8.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            bus_->invokeAction(8, QStringLiteral("default"));
            return QTest::qWaitFor([&] { return shownLines(*form).contains("1234 credits: x"); },
                                   50);
        },
        kDeadlineMs));
    EXPECT_EQ(characterList(*form).currentItem()->text(), "Alpha");
    EXPECT_FALSE(label(*form, "sinceLastStartLabel").isVisibleTo(form.get()));
}

TEST_F(NotifyingWindowTest, TurnedOffTellsNothingAndIsStored) {
    auto form = start();
    child<QAction>(*form, "notifyAction").trigger();
    game.appendFile("Prefs/Acc/Alpha/Playershoplog.html", "1234 credits: x\r\n");
    auto& follower = child<app::LogFollower>(*form, "logFollower");
    follower.refresh();
    EXPECT_TRUE(follower.notifierLogs().empty()) << "no log is followed for notifications";
    EXPECT_TRUE(service.calls.empty());
    close(*form);
    EXPECT_NE(settingsBytes().find("Melden=0"), std::string::npos);
}

}  // namespace
}  // namespace quorvane::testing

#include "dbus_notifications_test.moc"
