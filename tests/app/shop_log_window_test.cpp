/*
 * Runs the main window on shop logs in a temporary game folder and checks the lines it shows, its
 * three figures (total, organisation's share, rest) and its error boxes. A test writes the logs
 * first, then startWith stores the settings and opens the window, and clicks on list rows make it
 * read. Rows count from 0, with "Alle", the entry for all logs together, after the characters.
 * Tests of a failure first click a log that can be read, so that kept figures can be told from
 * zeros, and clear the recorded dialogs before the step they check.
 */
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/log_view.h"
#include "tests/app/window_fixture.h"
#include "tests/support/case_name.h"

namespace quorvane::testing {
namespace {

// Windows with a known game folder and German digit grouping.
class ShopLogWindowTest : public WindowTest {
  protected:
    // The text in characters follows the Orgsteuer line as it stands, so it may open sections of
    // its own, as the test with [Charcount] does.
    std::unique_ptr<MainWindow> startWith(std::string_view characters, int orgTax = 0) {
        writeSettings(storedSettings(
            gameDir(), "Orgsteuer=" + std::to_string(orgTax) + "\r\n" + std::string(characters)));
        return start();
    }

    const GermanDigits digits;
};

TEST_F(ShopLogWindowTest, ClickOnCharacterShowsCleanedLinesAndTheirFigures) {
    // The byte E4 is "ä" in the log's one-byte encoding and has to arrive as that letter. The
    // lower-case div is stripped, the upper-case one is not.
    addCharacter("Acc", "Alpha",
                 "<div indent=wrapped>1001 credits: Nano Crystal bought by J\xE4ger</div>\r\n"
                 "<DIV indent=wrapped>kept markup</DIV>\r\n");
    auto form = startWith("", 50);
    click(*form, 0);

    EXPECT_EQ(shownLines(*form),
              (QStringList{QStringLiteral("1001 credits: Nano Crystal bought by Jäger"),
                           QStringLiteral("<DIV indent=wrapped>kept markup</DIV>")}));
    // Half of 1001 is 500.5, and both shares show 501: they are rounded separately, so they may
    // add up to one more than the total.
    EXPECT_EQ(figures(*form), (QStringList{"1.001 Credits", "501 Credits", "501 Credits"}));
    const QString caption = label(*form, "incomeLabel").text();
    EXPECT_EQ(caption.size(), 100 + 8);
    EXPECT_TRUE(caption.endsWith(QStringLiteral("1.001 Credits")));
    EXPECT_TRUE(nameEdit(*form).isVisible());
    EXPECT_TRUE(renameButton(*form).isEnabled());
}

TEST_F(ShopLogWindowTest, CharacterWithoutLogShowsNoticeThatCountsNothing) {
    addCharacter("Acc", "Char4711");
    auto form = startWith("");
    click(*form, 0);
    // The notice stands in the view like a log line and holds the digits 4711, which must not be
    // counted as credits.
    EXPECT_EQ(shownLines(*form), QStringList{"Der Char Char4711 hat nichts verkauft"});
    EXPECT_EQ(figures(*form), (QStringList{"0 Credits", "0 Credits", "0 Credits"}));
    // A new tax makes the window add up the shown lines again, a second chance for the notice to
    // be counted by mistake.
    typeOrgTax(*form, 40);
    EXPECT_EQ(figures(*form), (QStringList{"0 Credits", "0 Credits", "0 Credits"}));
}

TEST_F(ShopLogWindowTest, AlleJoinsEveryLogBelowPrefsInCollectionOrder) {
    addCharacter("Acc", "Alpha", "<div indent=wrapped>100 a</div>\r\n");
    addCharacter("Acc", "Char0", "<div indent=wrapped>20 zero</div>\r\n");
    // One log lies a folder deeper than its character's, the other has a lower-case file name and
    // no list entry. Both belong to "Alle", as does the log of Char0, which the list leaves out.
    game.writeFile("Prefs/Acc/Alpha/sub/Playershoplog.html", "3 nested\r\n");
    game.writeFile("Prefs/Other/Unlisted/playershoplog.html", "4 unlisted\r\n");
    auto form = startWith("");
    ASSERT_EQ(listEntries(*form), (QStringList{"Alpha", "Alle"}));
    click(*form, 1);

    EXPECT_EQ(shownLines(*form), (QStringList{"100 a", "3 nested", "20 zero", "4 unlisted"}));
    // 100 + 3 + 20 + 4, one number from each of the four logs.
    EXPECT_EQ(figures(*form).front(), QStringLiteral("127 Credits"));
    EXPECT_FALSE(nameEdit(*form).isVisible());
}

TEST_F(ShopLogWindowTest, AlleSumsBeyondTheThirtyTwoBitRange) {
    // Each number fits a signed 32-bit integer, whose largest value is 2147483647, but their sum
    // of 4000000000 does not.
    for (const char* name : {"A", "B"}) {
        addCharacter("Acc", name, "2000000000 credits\r\n");
    }
    auto form = startWith("");
    click(*form, 2);
    EXPECT_EQ(figures(*form).front(), QStringLiteral("4.000.000.000 Credits"));
}

TEST_F(ShopLogWindowTest, CharacterNamedAlleIsTheAllCharactersEntry) {
    addCharacter("Acc", "Alpha", "5 a\r\n");
    addCharacter("Acc", "Beta", "7 b\r\n");
    // The third field is the name shown for Alpha, so the list has two entries that read "Alle",
    // at rows 0 and 2.
    auto form = startWith("[Charcount]\r\nChars=1\r\n[Char1]\r\nChars=Alpha,Acc,Alle\r\n");
    ASSERT_EQ(listEntries(*form), (QStringList{"Alle", "Beta", "Alle"}));
    click(*form, 0);
    // Row 0 gives both logs. Taken as Alpha's own entry it would show "5 a" alone.
    EXPECT_EQ(shownLines(*form), (QStringList{"5 a", "7 b"}));
}

// A click whose reading meets Beta's log that cannot be read.
struct UnreadableLogCase {
    const char* name;
    // The list is Alpha, Beta, "Alle", so 1 clicks the unreadable log itself and 2 reaches it
    // while joining them all.
    int row;
    // Renaming as Alpha's click offered it: kept by Beta's click, hidden by "Alle" before it reads.
    bool renameOffered;
};

const UnreadableLogCase kUnreadableLogs[] = {
    {"OneCharacter", 1, true},
    {"Alle", 2, false},
};

// GoogleTest finds this by its name and signature. Without it a failed case would be printed as
// the raw bytes of the struct.
void PrintTo(const UnreadableLogCase& entry, std::ostream* out) {
    *out << entry.name;
}

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test beside the one the fixture already has.
class UnreadableLogTest : public ShopLogWindowTest,
                          public ::testing::WithParamInterface<UnreadableLogCase> {};

TEST_P(UnreadableLogTest, ShowsTheFileErrorWithThePathAndLeavesTheViewEmptyAndTheFigures) {
    addCharacter("Acc", "Alpha", "9 a\r\n");
    addCharacter("Acc", "Beta");
    // Has to live until the click below has read the log, so it is a named variable and not a
    // temporary.
    const UnreadableFile log(game.path() / "Prefs/Acc/Beta/Playershoplog.html");
    ASSERT_TRUE(log.ok());
#ifdef _WIN32
    // Another program holds the log open without letting others read it.
    const QString reason = QStringLiteral("Permission denied");
#else
    // The log opens, but its reading fails. The reason is the system's, in its language.
    const QString reason = QString::fromLocal8Bit(std::strerror(EIO));
#endif
    auto form = startWith("");
    // Alpha's 9 credits put a figure on show that the failed click must leave as it is.
    click(*form, 0);
    const QStringList before = figures(*form);
    dialogs.clearShown();

    click(*form, GetParam().row);

    // Nothing is put between gameDir() and the rest of the path, so gameDir() has to end with a
    // separator.
    EXPECT_EQ(dialogs.errors(),
              QStringList{"Cannot open file \"" + QString::fromStdString(gameDir()) +
                          QString::fromStdString(nativePath("Prefs/Acc/Beta/Playershoplog.html")) +
                          "\". " + reason + "."});
    // Alpha's line is gone although its figures stay: a failed read empties the view but does not
    // reach the figures.
    EXPECT_EQ(logView(*form).lineCount(), 0u);
    EXPECT_EQ(figures(*form), before);
    EXPECT_EQ(nameEdit(*form).isVisible(), GetParam().renameOffered);
}

INSTANTIATE_TEST_SUITE_P(Clicks, UnreadableLogTest, ::testing::ValuesIn(kUnreadableLogs),
                         CaseName());

// The logs are read at once, yet the box tells the first that fails in collection order, alone,
// and the view stays empty as after a read of one log after the other.
TEST_F(ShopLogWindowTest, AlleTellsTheFirstUnreadableLogInCollectionOrderOnly) {
    // Keeps the two logs unreadable until the test ends. The pointers let the vector grow without
    // moving the objects.
    std::vector<std::unique_ptr<UnreadableFile>> unreadable;
    for (int i = 1; i <= 12; ++i) {
        // The zero makes the order by text and by number agree: "Char10" would sort before
        // "Char2", but not before "Char02".
        const std::string name = "Char" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        addCharacter("Acc", name.c_str(), i == 4 || i == 9 ? "" : std::to_string(i) + " a\r\n");
        if (i == 4 || i == 9) {
            unreadable.push_back(std::make_unique<UnreadableFile>(
                game.path() / ("Prefs/Acc/" + name + "/Playershoplog.html")));
            ASSERT_TRUE(unreadable.back()->ok());
        }
    }
    auto form = startWith("");
    click(*form, 0);
    const QStringList before = figures(*form);
    dialogs.clearShown();

    // The twelve characters take rows 0 to 11, so 12 is "Alle".
    click(*form, 12);

    // Char09 cannot be read either, but must not bring up a second box.
    ASSERT_EQ(dialogs.errors().size(), 1u);
    EXPECT_TRUE(dialogs.errors().front().contains(
        QString::fromStdString(nativePath("Prefs/Acc/Char04/Playershoplog.html"))))
        << dialogs.errors().front().toStdString();
    EXPECT_EQ(logView(*form).lineCount(), 0u);
    EXPECT_EQ(figures(*form), before);
}

TEST_F(ShopLogWindowTest, NumberAboveTheIntegerRangeShowsConversionErrorAndKeepsFigures) {
    addCharacter("Acc", "Alpha", "9 a\r\n");
    // The first number is the largest a signed 32-bit integer holds and passes. The second is one
    // more and is the one the error names.
    addCharacter("Acc", "Beta", "2147483647 ok\r\n2147483648 too much\r\n");
    auto form = startWith("");
    click(*form, 0);
    dialogs.clearShown();
    click(*form, 1);
    EXPECT_EQ(dialogs.errors(), QStringList{"'2147483648' is not a valid integer value."});
    // Unlike a log that cannot be read, this one is shown in full. What fails is the adding up, so
    // the 9 credits of Alpha remain.
    EXPECT_EQ(logView(*form).lineCount(), 2u);
    EXPECT_EQ(figures(*form).front(), QStringLiteral("9 Credits"));
}

TEST_F(ShopLogWindowTest, FiguresFollowTheLiveLogWithoutAClickAndKeepTheirValuesOnANumberTooLarge) {
    addCharacter("Acc", "Alpha", "<div indent=wrapped>200 a</div>\r\n");
    auto form = startWith("", 10);
    click(*form, 0);
    const auto append = [&](const char* bytes) {
        game.appendFile("Prefs/Acc/Alpha/Playershoplog.html", bytes);
    };
    append("<div indent=wrapped>1000 b</div>\r\n");
    // Waiting handles events, which lets the window notice the longer file, and it ends as soon as
    // the total is there.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return figures(*form).front() == QStringLiteral("1.200 Credits"); }, kDeadlineMs));
    // 200 + 1000 is 1200, of which 10 percent is 120, leaving 1080.
    EXPECT_EQ(figures(*form), (QStringList{"1.200 Credits", "120 Credits", "1.080 Credits"}));

    append("2147483648 too much\r\n");
    // Waits for the third line and not for a figure: the figures are meant to stay, so a wait for
    // them would end before the line was read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return logView(*form).lineCount() == 3; }, kDeadlineMs));
    EXPECT_EQ(figures(*form).front(), QStringLiteral("1.200 Credits"));
    // The same number brings up an error box after a click, but none when it arrives in a live
    // log.
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(ShopLogWindowTest, OrgTaxChangeRecomputesFromShownLinesEvenAfterTheLogIsGone) {
    addCharacter("Acc", "Alpha", "<div indent=wrapped>200 a</div>\r\n");
    auto form = startWith("");
    click(*form, 0);
    // With the file gone, the new shares can come from nothing but the lines in the view.
    std::filesystem::remove(game.path() / "Prefs/Acc/Alpha/Playershoplog.html");

    typeOrgTax(*form, 25);

    EXPECT_EQ(shownLines(*form), QStringList{"200 a"});
    EXPECT_EQ(figures(*form), (QStringList{"200 Credits", "50 Credits", "150 Credits"}));
}

TEST_F(ShopLogWindowTest, StoredOrgTaxWithoutGameFolderSetsZeroFiguresWithoutError) {
    writeSettings("[ProgrammIntern]\r\nFirstrun=0\r\n[AnarchyOnline]\r\nOrgsteuer=30\r\n");
    auto form = start();
    EXPECT_TRUE(dialogs.errors().empty());
    EXPECT_EQ(figures(*form), (QStringList{"0 Credits", "0 Credits", "0 Credits"}));
    EXPECT_EQ(orgTaxSpin(*form).value(), 30);
}

TEST_F(ShopLogWindowTest, StoredOrgTaxOutsideTheBoxRangeIsHeldToIt) {
    // With a total of 100 the organisation's share in credits equals the percentage in force, so
    // one number checks both.
    addCharacter("Acc", "Alpha", "100 a\r\n");
    for (const auto& [stored, shown] : {std::pair{150, 100}, std::pair{-5, 0}}) {
        // Writes the settings anew, so the second pass starts from -5 and not from what the first
        // one saved.
        auto form = startWith("", stored);
        EXPECT_EQ(orgTaxSpin(*form).value(), shown);
        click(*form, 0);
        const QString share = QString::number(shown) + QStringLiteral(" Credits");
        EXPECT_EQ(figures(*form)[1], share);
        close(*form);
        // Closing saves the value held to the range, 100 for 150 and 0 for -5, in place of the
        // stored one.
        EXPECT_NE(settingsBytes().find("Orgsteuer=" + std::to_string(shown) + "\r\n"),
                  std::string::npos);
    }
}

TEST_F(ShopLogWindowTest, SpinChangeAfterTheListShrankShowsTheShownLinesTotal) {
    addCharacter("Acc", "Alpha", "10 a\r\n");
    addCharacter("Acc", "Beta", "20 b\r\n");
    TempDir other;
    other.writeFile("Prefs/Acc/Gamma/prefs.xml", "");
    auto form = startWith("");
    click(*form, 2);
    // Queued before the action, which asks for the file at once and would otherwise be cancelled.
    dialogs.queuePick(exePathIn(other.path()));
    trigger(*form, "gameFolderAction");
    // Gamma and "Alle" are left, so row 2, clicked above, no longer exists. The tax typed next
    // must not look it up.
    ASSERT_EQ(characterList(*form).count(), 2);
    dialogs.clearShown();

    typeOrgTax(*form, 50);

    EXPECT_TRUE(dialogs.errors().empty());
    // The shown lines are still those of the old folder: 10 + 20 is 30, and half of that is 15.
    EXPECT_EQ(figures(*form), (QStringList{"30 Credits", "15 Credits", "15 Credits"}));
}

}  // namespace
}  // namespace quorvane::testing
