/*
 * Drives the tray icon's wrapper without a desktop: the test takes the QSystemTrayIcon from the
 * wrapper's children, triggers its menu's actions and emits its click signal by hand, then reads
 * from signal spies what the wrapper passed on.
 */
#include "app/tray_notifications.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>

#include "app/window_texts.h"

namespace quorvane::testing {
namespace {

// The tray's side as far as it runs without a desktop's tray: the icon is there only while on,
// its menu, and the message's click.
TEST(TrayNotificationsTest, TheIconWhileOnItsMenuAndTheMessagesClick) {
    app::TrayNotifications tray;
    auto* icon = tray.findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->isVisible());
    tray.setOn(true);
    EXPECT_TRUE(icon->isVisible());

    // A QSignalSpy records only what is emitted after it is made, so all three must exist before
    // the loop below triggers the actions.
    QSignalSpy shown(&tray, &app::DesktopNotifications::showWindowAsked);
    QSignalSpy off(&tray, &app::DesktopNotifications::turnOffAsked);
    QSignalSpy quit(&tray, &app::DesktopNotifications::quitAsked);
    ASSERT_NE(icon->contextMenu(), nullptr);
    QStringList texts;
    for (QAction* action : icon->contextMenu()->actions()) {
        if (!action->isSeparator()) {
            texts << action->text();
            action->trigger();
        }
    }
    EXPECT_EQ(texts, (QStringList{app::texts::showNotificationAction(),
                                  app::texts::turnNotificationsOff(), app::texts::quitCommand()}));
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(off.size(), 1);
    EXPECT_EQ(quit.size(), 1);

    QSignalSpy activated(&tray, &app::DesktopNotifications::activated);
    tray.tell({QStringLiteral("Alpha"), QStringLiteral("1 Credits\na"), 4});
    // The click signal carries no data, so activated has to bring back the number given with the
    // latest message: 4 here, then -1, which must come through as it is.
    emit icon->messageClicked();
    tray.tell({QStringLiteral("2 Verkäufe, 3 Credits"), QStringLiteral("Alpha, Beta"), -1});
    emit icon->messageClicked();
    ASSERT_EQ(activated.size(), 2);
    EXPECT_EQ(activated[0].value(0).toInt(), 4);
    EXPECT_EQ(activated[1].value(0).toInt(), -1);

    tray.setOn(false);
    EXPECT_FALSE(icon->isVisible());
}

}  // namespace
}  // namespace quorvane::testing
