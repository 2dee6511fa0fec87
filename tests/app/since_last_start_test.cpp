/*
 * Checks the line that tells at the start what the shop logs gained since the last run. A close
 * writes marks of the logs to a file beside the settings, and the next start compares the logs
 * with them. So a test usually runs closeOnce, then changes logs, then starts the window whose
 * line it checks. Missing or unreadable marks, or nothing gained, mean no line, and trouble with
 * the marks file never brings up a box in these tests.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QLabel>
#include <QStatusBar>
#include <QTableView>
#include <filesystem>
#include <string>

#include "app/overview_window.h"
#include "tests/app/window_fixture.h"

namespace quorvane::testing {
namespace {

// Alpha, Beta, Gamma and Delta with logs in a game folder the settings know; the window closed
// once before each test's own start, which leaves the marks beside the settings file.
class SinceLastStartTest : public WindowTest {
  protected:
    void SetUp() override {
        addCharacter("Acc", "Alpha", "10 credits: a\r\n");
        addCharacter("Acc", "Beta", "20 credits: b\r\n30 credits: c\r\n");
        addCharacter("Acc", "Gamma", "5 credits: g\r\n");
        addCharacter("Acc", "Delta", "1 credits: d\r\n");
        writeSettings(storedSettings(gameDir()));
    }

    // Called by the tests and not by SetUp, because some of them have to start without marks or
    // with broken ones.
    void closeOnce() {
        auto form = start();
        close(*form);
    }

    static QLabel& line(const MainWindow& form) { return label(form, "sinceLastStartLabel"); }
    static bool lineShown(const MainWindow& form) {
        // isVisibleTo asks whether the bar would show if the window did, so the answer does not
        // depend on the window being on screen.
        return child<QStatusBar>(form, "sinceLastStartBar").isVisibleTo(&form);
    }

    std::filesystem::path marksFile() const { return settingsFolder.path() / "QuorvaneStand.txt"; }
};

TEST_F(SinceLastStartTest, TheFirstStartWithoutMarksShowsNothingAndTheCloseLeavesThem) {
    auto form = start();
    EXPECT_FALSE(lineShown(*form));
    close(*form);
    const std::string marks = readFileBytes(marksFile());
    // rfind from position 0 can match at the very start alone, so this checks what the file begins
    // with.
    EXPECT_EQ(marks.rfind("Quorvane Stand 1\n", 0), 0u) << marks;
    EXPECT_NE(marks.find("Alpha"), std::string::npos) << marks;
}

// Appended to Alpha, Beta rewritten longer, Gamma shrunk, Delta removed, Epsilon new.
TEST_F(SinceLastStartTest, ShowsWhatTheLogsGainedUntilACharacterIsClicked) {
    closeOnce();
    GermanDigits german;
    game.appendFile("Prefs/Acc/Alpha/Playershoplog.html", "1000 credits: new\r\n");
    // Longer than before, but it no longer begins with the old text. What follows the old length
    // is not what is new, so the whole log counts.
    game.writeFile("Prefs/Acc/Beta/Playershoplog.html",
                   "99 credits: x\r\n20 credits: b\r\n30 credits: c\r\n");
    // Shorter than its mark, so this log too counts from its beginning.
    game.writeFile("Prefs/Acc/Gamma/Playershoplog.html", "2 g\r\n");
    std::filesystem::remove(game.path() / "Prefs/Acc/Delta/Playershoplog.html");
    addCharacter("Acc", "Epsilon", "100 credits: e\r\n200 credits: f\r\n");

    auto form = start();
    ASSERT_TRUE(lineShown(*form));
    // Alpha 1 sale of 1000, Beta 3 of 149 together, Gamma 1 of 2, Epsilon 2 of 300, Delta none: 7
    // sales, 1451 credits.
    EXPECT_EQ(line(*form).text(), "Seit dem letzten Start: 7 Verkäufe, 1.451 Credits");

    // The overview's last column counts each character's.
    trigger(*form, "overviewAction");
    auto* overview = form->findChild<app::OverviewWindow*>(QStringLiteral("overviewWindow"));
    ASSERT_NE(overview, nullptr);
    const QAbstractItemModel& table = *child<QTableView>(*overview, "overviewTable").model();
    ASSERT_EQ(table.columnCount(), 6);
    EXPECT_EQ(table.headerData(5, Qt::Horizontal).toString(), "Neu");
    QStringList rows;
    for (int row = 0; row < table.rowCount(); ++row) {
        rows << table.data(table.index(row, 0)).toString() + "=" +
                    table.data(table.index(row, 5)).toString();
    }
    // Sorted, so that the order of the overview's rows does not matter here.
    rows.sort();
    // Delta keeps a row with 0 although its log is gone, and "Alle" is the sum of the others.
    EXPECT_EQ(rows,
              (QStringList{"Alle=7", "Alpha=1", "Beta=3", "Delta=0", "Epsilon=2", "Gamma=1"}));
    EXPECT_TRUE(lineShown(*form)) << "the overview is no click on a character";

    // One click on one character hides the line, although the sales of the others have not been
    // looked at.
    click(*form, 0);
    EXPECT_FALSE(lineShown(*form));
    close(*form);

    // What was new is read now.
    auto next = start();
    EXPECT_FALSE(lineShown(*next));
}

TEST_F(SinceLastStartTest, NothingNewShowsNothing) {
    closeOnce();
    auto form = start();
    EXPECT_FALSE(lineShown(*form));
}

TEST_F(SinceLastStartTest, ADamagedOrForeignFileIsTakenAsNoneWithoutABox) {
    // The first has the right heading and a line that cannot be read, the second is a settings
    // file and lacks even the heading.
    for (const char* bytes : {"Quorvane Stand 1\n14 zz /a\n", "[Quorvane]\r\nSprache=de\r\n"}) {
        SCOPED_TRACE(bytes);
        settingsFolder.writeFile("QuorvaneStand.txt", bytes);
        // Gives the start something new to tell. Without it a missing line would not show that the
        // marks were refused.
        game.appendFile("Prefs/Acc/Alpha/Playershoplog.html", "3 credits: x\r\n");
        auto form = start();
        EXPECT_FALSE(lineShown(*form));
        EXPECT_TRUE(dialogs.messages().empty());
        EXPECT_TRUE(dialogs.errors().empty());
        close(*form);
        // The close puts good marks in place of the bad file. The next pass overwrites them again.
        EXPECT_EQ(readFileBytes(marksFile()).rfind("Quorvane Stand 1\n", 0), 0u);
    }
}

TEST_F(SinceLastStartTest, AnUnwritableFileLeavesTheSettingsSavedWithoutABox) {
    // A folder in the file's place cannot be opened for writing, even by root, whom file
    // permissions would not stop.
    std::filesystem::create_directories(marksFile());
    auto form = start();
    close(*form);
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_TRUE(dialogs.errors().empty());
    EXPECT_TRUE(std::filesystem::is_directory(marksFile()));
    EXPECT_NE(settingsBytes().find("Firstrun=0"), std::string::npos);
}

TEST_F(SinceLastStartTest, ACloseBeforeTheTreeInUseIsKnownKeepsTheMarksOfTheLastRun) {
    closeOnce();
    const std::string marks = readFileBytes(marksFile());
    // Makes the log differ from its mark, so marks written by the close below would differ from
    // the old ones and swallow this sale.
    game.appendFile("Prefs/Acc/Alpha/Playershoplog.html", "3 credits: x\r\n");
    // As an end signal during the start-up has it: closed before the search for the tree ran.
    MainWindow form(settingsFolder.folder(), dialogs, translations);
    EXPECT_TRUE(form.close());
    EXPECT_EQ(readFileBytes(marksFile()), marks);

    // So the next start still tells of the sale.
    auto next = start();
    EXPECT_TRUE(lineShown(*next));
}

TEST_F(SinceLastStartTest, TheLineIsInEnglishWhenEnglishIsShown) {
    closeOnce();
    writeSettings(storedSettings(gameDir(), "[Quorvane]\r\nSprache=en\r\n"));
    game.appendFile("Prefs/Acc/Alpha/Playershoplog.html", "7 credits: x\r\n");
    auto form = start();
    ASSERT_TRUE(lineShown(*form));
    // One sale takes the singular. A number as small as 7 has no digit grouping, so no
    // GermanDigits is needed.
    EXPECT_EQ(line(*form).text(), "Since the last start: 1 sale, 7 Credits");
}

}  // namespace
}  // namespace quorvane::testing
