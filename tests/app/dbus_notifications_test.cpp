#include "app/dbus_notifications.h"

#include <gtest/gtest.h>
#include <sys/types.h>

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QVariantMap>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/log_follower.h"
#include "app/log_view.h"
#include "app/notification_switch.h"
#include "app/window_texts.h"
#include "common/character.h"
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
        for (const QString& name :
             {QStringLiteral("client"), QStringLiteral("service"), QStringLiteral("stranger")}) {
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
    // The service's signal of a click on notification id, or the same signal from the
    // connection named from.
    void invokeAction(uint id, const QString& action,
                      const QString& from = QStringLiteral("service")) const {
        QDBusMessage signal =
            QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
        signal << id << action;
        connection(from).send(signal);
    }

    // Stops the bus's daemon, as a session bus that hangs: it takes no call and answers none
    // until resume(). True once the system has it stopped.
    bool pause() const {
        if (pid_ <= 0 || ::kill(static_cast<pid_t>(pid_), SIGSTOP) != 0) {
            return false;
        }
        return QTest::qWaitFor([&] { return processState() == 'T'; }, kDeadlineMs);
    }
    void resume() const { ::kill(static_cast<pid_t>(pid_), SIGCONT); }

    QString address;

  private:
    // The daemon's state letter in /proc, the one after its name in parentheses.
    char processState() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto name = line.rfind(')');
        return name != std::string::npos && name + 2 < line.size() ? line[name + 2] : '?';
    }

    TempDir folder_;
    qint64 pid_ = 0;
};

// The bus hung (PrivateSessionBus::pause) from its making until release(). Should this thread
// wait on the bus meanwhile, a watchdog lets the bus go on after kWaitedOnMs, and release()
// says so: below the D-Bus timeout of 25 s, so that a call waiting for its answer is let go by
// the watchdog rather than by the timeout.
class HungBus {
  public:
    static constexpr int kWaitedOnMs = 3 * kDeadlineMs;

    explicit HungBus(const PrivateSessionBus& bus) : bus_(bus), hung_(bus.pause()) {
        watchdog_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (!releasing_.wait_for(lock, std::chrono::milliseconds(kWaitedOnMs),
                                     [this] { return released_; })) {
                waitedOn_ = true;
                bus_.resume();
            }
        });
    }
    ~HungBus() { release(); }
    HungBus(const HungBus&) = delete;
    HungBus& operator=(const HungBus&) = delete;

    bool hung() const { return hung_; }

    // Lets the bus go on; false where this thread waited on it until the watchdog did.
    bool release() {
        if (watchdog_.joinable()) {
            {
                const std::lock_guard lock(mutex_);
                released_ = true;
            }
            releasing_.notify_one();
            watchdog_.join();
        }
        bus_.resume();
        return !waitedOn_;
    }

  private:
    const PrivateSessionBus& bus_;
    const bool hung_;
    std::mutex mutex_;
    std::condition_variable releasing_;
    bool released_ = false;
    // Written by the watchdog before it ends, read after it was joined.
    bool waitedOn_ = false;
    std::thread watchdog_;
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
    void invokeAction(uint id, const QString& action,
                      const QString& from = QStringLiteral("service")) {
        bus_->invokeAction(id, action, from);
    }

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

    // The same signal from another than the service is no click. Once a call on the other's
    // connection is answered, the bus has passed its signal on, before the service's click on
    // the second notification that follows.
    const qsizetype heard = activated.size();
    invokeAction(7, QStringLiteral("default"), QStringLiteral("stranger"));
    ASSERT_TRUE(bus(QStringLiteral("stranger")).interface()->isServiceRegistered(kService));
    invokeAction(8, QStringLiteral("default"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return activated.size() > heard && activated.last().value(0).toInt() == -1; },
        kDeadlineMs));
    EXPECT_EQ(activated.size(), heard + 1);
}

TEST_F(DBusNotificationsTest, AMissingServiceIsToldAndNothingIsSent) {
    app::DBusNotifications notifications(bus(QStringLiteral("client")), kService);
    QSignalSpy changed(&notifications, &app::DesktopNotifications::availabilityChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty(); }, kDeadlineMs));
    EXPECT_FALSE(notifications.available());
    EXPECT_EQ(notifications.whyNot(), app::texts::noNotificationService());
}

TEST_F(DBusNotificationsTest, AServiceThatGoesOrComesIsHeardAsItHappens) {
    ASSERT_TRUE(registerService());
    app::DBusNotifications notifications(bus(QStringLiteral("client")), kService);
    QSignalSpy changed(&notifications, &app::DesktopNotifications::availabilityChanged);
    EXPECT_TRUE(notifications.available());

    bus_->unregisterService();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.size() == 1; }, kDeadlineMs));
    EXPECT_FALSE(notifications.available());
    EXPECT_EQ(notifications.whyNot(), app::texts::noNotificationService());

    ASSERT_TRUE(registerService());
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.size() == 2; }, kDeadlineMs));
    EXPECT_TRUE(notifications.available());
    EXPECT_TRUE(notifications.whyNot().isEmpty());
}

// A bus that takes no call: the notifications are made, and the switch takes its list, its
// toggles and its language, without waiting on it; the switch is on meanwhile, as the desktops
// that have the service would have it. The bus's answer, once it gives one, is applied then.
TEST_F(DBusNotificationsTest, ABusThatDoesNotAnswerHoldsUpNoSwitchAndItsAnswerIsAppliedLater) {
    const QDBusConnection client = bus(QStringLiteral("client"));
    ASSERT_TRUE(client.isConnected());
    const TempDir game;
    game.writeFile("Prefs/Acc/Alpha/Playershoplog.html", "1 credits: a\r\n");
    app::LogView view;
    app::LogFollower follower{view};
    QAction action;
    HungBus hung(*bus_);
    ASSERT_TRUE(hung.hung());

    auto owned = std::make_unique<app::DBusNotifications>(client, kService);
    QSignalSpy changed(owned.get(), &app::DesktopNotifications::availabilityChanged);
    app::NotificationSwitch notifications(action, follower, std::move(owned), true);
    notifications.showList({common::prefsTreeOf(game.folder()), {{"", "Alpha", "Acc"}}, {"Alpha"}});
    action.trigger();
    action.trigger();
    notifications.retranslate();
    // No reason set: Qt's tool tip of an action is its text.
    EXPECT_EQ(action.toolTip(), app::texts::notifyCommand());
    EXPECT_EQ(follower.notifierLogs().size(), 1u);
    EXPECT_TRUE(changed.isEmpty());

    // This bus has no notification service: its answer turns the notifier off and says why.
    ASSERT_TRUE(hung.release()) << "the window's thread waited on the bus";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty(); }, kDeadlineMs));
    EXPECT_EQ(action.toolTip(), app::texts::noNotificationService());
    EXPECT_TRUE(follower.notifierLogs().empty());
    EXPECT_TRUE(action.isChecked());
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

// A session bus that hangs holds up neither the start nor the switch: the start's notification
// of what sold since goes out once the bus answers again.
TEST_F(NotifyingWindowTest, AHungSessionBusHoldsUpNeitherTheStartNorTheSwitch) {
    GermanDigits german;
    // The program's connection to the bus is made here, while it answers.
    close(*start());
    game.appendFile("Prefs/Acc/Beta/Playershoplog.html", "5 credits: c\r\n");
    HungBus hung(*bus_);
    ASSERT_TRUE(hung.hung());

    auto form = start();
    QAction& action = child<QAction>(*form, "notifyAction");
    EXPECT_EQ(action.toolTip(), "Verkäufe melden");
    EXPECT_EQ(child<app::LogFollower>(*form, "logFollower").notifierLogs().size(), 2u);
    action.trigger();
    action.trigger();
    EXPECT_TRUE(action.isChecked());

    ASSERT_TRUE(hung.release()) << "the window's thread waited on the bus";
    ASSERT_TRUE(toldSoon(1));
    EXPECT_EQ(service.calls[0].body, "Seit dem letzten Start: 1 Verkauf, 5 Credits");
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
