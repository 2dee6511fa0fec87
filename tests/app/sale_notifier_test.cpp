#include "app/sale_notifier.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLocale>
#include <QTest>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/desktop_notifications.h"
#include "app/log_follower.h"
#include "app/log_view.h"
#include "app/notification_switch.h"
#include "common/character.h"
#include "tests/support/temp_dir.h"

namespace quorvane::testing {
namespace {

using std::chrono::milliseconds;

// Keeps what it is told; says it cannot tell while unavailable is set.
class RecordingNotifications : public app::DesktopNotifications {
  public:
    // One text drives both answers: the desktop counts as available exactly while
    // unavailableBecause is empty. Changing the text emits nothing, so a test must emit the
    // matching signal itself when the change is to be noticed.
    bool available() override { return unavailableBecause.isEmpty(); }
    QString whyNot() const override { return unavailableBecause; }
    // Records without looking at on or at availability, so a notice sent while switched off would
    // show up in told and fail the test.
    void tell(const Notice& notice) override { told.push_back(notice); }
    void setOn(bool on) override { this->on = on; }

    std::vector<Notice> told;
    bool on = false;
    QString unavailableBecause;
};

// The last two folders of the path are the account and the character, matching the "Acc" and
// "Alpha" in the lists below. Gamma lies under another account and is in no list.
constexpr std::string_view kAlpha = "Prefs/Acc/Alpha/Playershoplog.html";
constexpr std::string_view kBeta = "Prefs/Acc/Beta/Playershoplog.html";
constexpr std::string_view kGamma = "Prefs/Other/Gamma/Playershoplog.html";

// A notifier over a game folder of its own with the characters Alpha (listed as "Al") and Beta,
// going by a clock the test moves; each look is made at once rather than waited for. Figures are
// grouped as in German.
class SaleNotifierTest : public ::testing::Test {
  protected:
    SaleNotifierTest() {
        // The default locale is shared by the whole process, so the destructor sets it back for
        // the tests that follow.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        game.writeFile(kAlpha, "<div indent=wrapped>100 credits: old</div>\r\n");
        game.writeFile(kBeta, "");
        list.tree = common::prefsTreeOf(game.folder());
        // Alpha has a name of its own in the list, Beta's is empty and it appears under its
        // character name. The order in entries gives the row a notice carries: 0 for Al, 1 for
        // Beta.
        list.characters = {{"Al", "Alpha", "Acc"}, {"", "Beta", "Acc"}};
        list.entries = {"Al", "Beta"};
        notifier.showList(list);
    }
    ~SaleNotifierTest() override { QLocale::setDefault(QLocale::system()); }

    // Looks at the files and tells what is due after elapsed milliseconds more.
    void lookAndWait(int elapsed) {
        // The look comes before the clock moves, so a sale found here bears the old time and has
        // already waited elapsed milliseconds when tellDue() runs. With 2000 it is told in the
        // same call; with 1000 it takes a second call.
        follower.refresh();
        QCoreApplication::processEvents();
        now += milliseconds(elapsed);
        notifier.tellDue();
    }

    QStringList titles() const {
        QStringList shown;
        for (const auto& notice : desktop.told) {
            shown << notice.title;
        }
        return shown;
    }

    // The order of declaration matters: follower refers to view, and notifier to follower, desktop
    // and, through its clock, now. Members are built from top to bottom and destroyed in reverse,
    // so each outlives what uses it.
    TempDir game;
    app::LogView view;
    app::LogFollower follower{view};
    RecordingNotifications desktop;
    app::SaleTime now{};
    app::SaleNotifier notifier{follower, desktop, [this] { return now; }};
    app::ListedCharacters list;
};

TEST_F(SaleNotifierTest, EachAppendedSaleIsToldWithTheListsNameItsCreditsAndItsLine) {
    notifier.setOn(true);
    EXPECT_TRUE(desktop.on);
    lookAndWait(2000);
    EXPECT_TRUE(desktop.told.empty()) << "the lines there before tell nothing";

    game.appendFile(kAlpha, "<div indent=wrapped>1234 credits: Nano Crystal</div>\r\n");
    lookAndWait(1000);
    EXPECT_TRUE(desktop.told.empty()) << "told only two seconds after the sale";
    lookAndWait(1000);
    ASSERT_EQ(desktop.told.size(), 1u);
    EXPECT_EQ(desktop.told[0].title, "Al");
    // The amount is grouped in the German way, 1.234, while the line below it keeps the digits as
    // they stand in the log, without the surrounding tags.
    EXPECT_EQ(desktop.told[0].body, "1.234 Credits\n1234 credits: Nano Crystal");
    EXPECT_EQ(desktop.told[0].row, 0);

    // Of the two lines appended, the second has no credits and so adds neither a sale nor a
    // notice.
    game.appendFile(kBeta, "7 credits: a\r\nno number\r\n");
    lookAndWait(2000);
    ASSERT_EQ(desktop.told.size(), 2u);
    EXPECT_EQ(desktop.told[1].title, "Beta");
    EXPECT_EQ(desktop.told[1].body, "7 Credits\n7 credits: a");
    EXPECT_EQ(desktop.told[1].row, 1);
}

TEST_F(SaleNotifierTest, SalesTogetherAreOneNoticeNamingTheCharactersThatShowsAlle) {
    notifier.setOn(true);
    game.appendFile(kAlpha, "1000 credits: a\r\n");
    game.appendFile(kBeta, "500 credits: b\r\n");
    game.writeFile(kGamma, "1 credits: c\r\n");
    // Elapsed is 0, so the sales of Alpha and Beta stay waiting at the same clock time while the
    // loop below spends real time on finding Gamma.
    lookAndWait(0);
    // The walk that finds Gamma's new log runs off this thread; its end is taken by a look.
    for (int i = 0; i < 200 && follower.notifierLogPaths().size() < 3; ++i) {
        QTest::qWait(10);
        follower.refresh();
    }
    lookAndWait(2000);
    ASSERT_EQ(desktop.told.size(), 1u);
    // 1000 + 500 + 1 = 1.501 credits. Gamma is not in the list and is named "Andere"; a notice for
    // several characters has row -1 instead of one entry's row.
    EXPECT_EQ(desktop.told[0].title, "3 Verkäufe, 1.501 Credits");
    EXPECT_EQ(desktop.told[0].body, "Al, Beta, Andere");
    EXPECT_EQ(desktop.told[0].row, -1);
}

TEST_F(SaleNotifierTest, ALogRewrittenOrShrunkTellsNothingForItsLines) {
    notifier.setOn(true);
    // The first rewrite turns one line into three, the second leaves one line of the three.
    // Neither may count as sales, yet a line appended afterwards must be told again.
    game.writeFile(kAlpha, "1 credits: x\r\n2 credits: y\r\n3 credits: z\r\n");
    lookAndWait(2000);
    game.writeFile(kAlpha, "9 credits: q\r\n");
    lookAndWait(2000);
    EXPECT_TRUE(desktop.told.empty()) << titles().join(u'|').toStdString();
    game.appendFile(kAlpha, "5 credits: after\r\n");
    lookAndWait(2000);
    ASSERT_EQ(desktop.told.size(), 1u);
    EXPECT_EQ(desktop.told[0].body, "5 Credits\n5 credits: after");
}

TEST_F(SaleNotifierTest, OffTellsNothingAndForgetsWhatWaited) {
    notifier.setOn(true);
    game.appendFile(kAlpha, "1 credits: x\r\n");
    // Finds the sale but lets no time pass, so it is still waiting when the notifier is switched
    // off.
    lookAndWait(0);
    notifier.setOn(false);
    EXPECT_FALSE(desktop.on);
    lookAndWait(2000);
    game.appendFile(kAlpha, "2 credits: y\r\n");
    lookAndWait(2000);
    EXPECT_TRUE(desktop.told.empty());
    EXPECT_TRUE(follower.notifierLogs().empty());
}

// The menu item over a desktop that can tell or cannot.
TEST(NotificationSwitchTest, FollowsOnlyWhileCheckedAndTellsInTheToolTipWhyNothingIsTold) {
    TempDir game;
    game.writeFile(kAlpha, "1 credits: a\r\n");
    app::LogView view;
    app::LogFollower follower{view};
    auto owned = std::make_unique<RecordingNotifications>();
    // The switch takes ownership of the desktop below. This reference keeps it reachable and is
    // valid as long as notifications lives.
    RecordingNotifications& desktop = *owned;
    desktop.unavailableBecause = QStringLiteral("no service");
    QAction action;
    app::NotificationSwitch notifications(action, follower, std::move(owned), true);
    EXPECT_TRUE(action.isChecked());
    notifications.showList({common::prefsTreeOf(game.folder()), {{"", "Alpha", "Acc"}}, {"Alpha"}});
    EXPECT_EQ(action.toolTip(), "no service");
    EXPECT_TRUE(follower.notifierLogs().empty());
    // There is no choice until the user acts: being checked from the start does not count as one.
    EXPECT_FALSE(notifications.choice().has_value());

    desktop.unavailableBecause.clear();
    // Clearing the text alone told the switch nothing. The first trigger unchecks the action, the
    // second checks it again, and with that the desktop is found available and following starts.
    action.trigger();
    EXPECT_EQ(notifications.choice(), false);
    action.trigger();
    EXPECT_EQ(notifications.choice(), true);
    EXPECT_TRUE(action.toolTip().isEmpty());
    EXPECT_EQ(follower.notifierLogs().size(), 1u);
    EXPECT_TRUE(desktop.on);

    // A notice the service then fails names why in the tool tip.
    desktop.unavailableBecause = QStringLiteral("it failed");
    emit desktop.unavailable();
    EXPECT_EQ(action.toolTip(), "it failed");

    // The desktop's news that it can no longer tell, and again can, is applied as it comes.
    desktop.unavailableBecause = QStringLiteral("gone");
    emit desktop.availabilityChanged();
    EXPECT_EQ(action.toolTip(), "gone");
    EXPECT_TRUE(follower.notifierLogs().empty());
    EXPECT_FALSE(desktop.on);
    // Losing the desktop stops the following but leaves the check mark, so that following can
    // resume by itself when the desktop returns.
    EXPECT_TRUE(action.isChecked());
    desktop.unavailableBecause.clear();
    emit desktop.availabilityChanged();
    EXPECT_TRUE(action.toolTip().isEmpty());
    EXPECT_EQ(follower.notifierLogs().size(), 1u);
    EXPECT_TRUE(desktop.on);

    // A request to turn off from the desktop acts like the user's own click: it unchecks the
    // action and is kept as the choice.
    emit desktop.turnOffAsked();
    EXPECT_FALSE(action.isChecked());
    EXPECT_EQ(notifications.choice(), false);
    EXPECT_TRUE(follower.notifierLogs().empty());
}

}  // namespace
}  // namespace quorvane::testing
