/*
 * Drives the whole main window through starts, menu commands and closes, with the answers to its
 * dialogs queued beforehand, and compares the messages, the character list and the settings file
 * with exact expected values. An answer has to be queued before the start or command that asks for
 * it. Tests with two phases clear the recorded dialogs in between, so that the later checks see
 * only what the second phase showed. State passes from one start to the next through the settings
 * file, which is therefore compared byte by byte where order and line ends matter.
 */
#include <QActionGroup>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>

#include "app/log_view.h"
#include "tests/app/window_fixture.h"
#include "tests/support/case_name.h"

namespace quorvane::testing {
namespace {

// Compared letter for letter with what the window shows. This one comes before the file dialog of
// a first run, whether or not a folder is then picked.
const QString kPickFolder = QStringLiteral("Bitte wählen Sie das Anarchy Online Verzeichnis aus");
// Follows kPickFolder on a first run whose file dialog is cancelled.
const QString kFirstRunCancelled = QStringLiteral(
    "Sie haben kein Verzeichnis angegeben, bitte wählen sie über den Punkt Optionen ein "
    "Verzeichnis aus");
// For a later start with an empty stored folder: the message comes alone, with no file dialog
// after it.
const QString kNoFolderYet = QStringLiteral(
    "Sie haben noch kein Anarchy Online Verzeichnis ausgewählt, bitte holen Sie das nach");
// For the menu command, whose cancel leaves the earlier folder in force.
const QString kCommandCancelled =
    QStringLiteral("Sie haben kein Anarchy Online-Verzeichnis ausgewählt.");

using MainWindowTest = WindowTest;

// Nothing is closed here, so whatever the settings file holds was written during the start itself.
TEST_F(MainWindowTest, FirstRunWithPickedFolderStoresItAtOnceAndListsEveryCharacter) {
    addCharacter("AccountA", "Alpha");
    addCharacter("AccountA", "Beta");
    addCharacter("accountb", "Gamma");
    dialogs.queuePick(exePath());

    auto form = start();

    EXPECT_EQ(dialogs.messages(), QStringList{kPickFolder});
    // An assertion rather than an expectation, since front() on an empty list is undefined.
    ASSERT_EQ(dialogs.fileRequests().size(), 1u);
    const app::OpenFileRequest& request = dialogs.fileRequests().front();
    EXPECT_EQ(request.filterTitle, QStringLiteral("Anarchy Online"));
    EXPECT_EQ(request.fileName, QStringLiteral("Anarchy"));
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("exe"));
    EXPECT_EQ(request.matchName, QStringLiteral("Anarchy.exe"));
    // The folder is the only value stored this early; the first-run mark, the character count and
    // the org tax are added by the close.
    EXPECT_EQ(settingsBytes(), "[AnarchyOnline]\r\nVerzeichnis=" + gameDir() + "\r\n");
    // The account spelled in lower case still comes after AccountA, and "Alle" stands behind the
    // characters.
    EXPECT_EQ(listEntries(*form), (QStringList{"Alpha", "Beta", "Gamma", "Alle"}));
}

TEST_F(MainWindowTest, FirstRunCancelledShowsBothMessagesAndTheNextStartAsksForTheFolder) {
    addCharacter("AccountA", "Alpha");
    dialogs.queueCancel();

    auto form = start();
    EXPECT_EQ(dialogs.messages(), (QStringList{kPickFolder, kFirstRunCancelled}));
    EXPECT_EQ(characterList(*form).count(), 0);
    close(*form);
    // With no file to begin with, the sections stand in the order the close writes them, and
    // Orgsteuer comes before Verzeichnis. After a successful pick the order differs, because the
    // section and its folder are there already.
    EXPECT_EQ(settingsBytes(),
              "[ProgrammIntern]\r\nFirstrun=0\r\n[Charcount]\r\nChars=0\r\n"
              "[AnarchyOnline]\r\nOrgsteuer=0\r\nVerzeichnis=\r\n");

    dialogs.clearShown();
    // Firstrun=0 is now stored, so this start does not count as a first run although the folder is
    // still empty.
    auto second = start();
    EXPECT_EQ(dialogs.messages(), QStringList{kNoFolderYet});
    EXPECT_TRUE(dialogs.fileRequests().empty());
    EXPECT_EQ(characterList(*second).count(), 0);
}

TEST_F(MainWindowTest, CloseWritesEverythingInOrder) {
    addCharacter("AccountA", "Alpha");
    addCharacter("AccountB", "Beta");
    dialogs.queuePick(exePath());
    auto form = start();
    typeOrgTax(*form, 15);
    close(*form);

    // [AnarchyOnline] leads because the pick wrote it during the start; the close adds Orgsteuer
    // below the folder that was there, then appends the other sections. A character is stored as
    // folder name, account and chosen name, so one never renamed ends in a comma.
    EXPECT_EQ(settingsBytes(), "[AnarchyOnline]\r\nVerzeichnis=" + gameDir() +
                                   "\r\nOrgsteuer=15\r\n"
                                   "[ProgrammIntern]\r\nFirstrun=0\r\n"
                                   "[Charcount]\r\nChars=2\r\n"
                                   "[Char1]\r\nChars=Alpha,AccountA,\r\n"
                                   "[Char2]\r\nChars=Beta,AccountB,\r\n");
}

TEST_F(MainWindowTest, RestartRemembersFolderCharactersAndOrgTaxWithoutAsking) {
    addCharacter("AccountA", "Alpha");
    dialogs.queuePick(exePath());
    auto form = start();
    typeOrgTax(*form, 20);
    close(*form);
    // The first window is destroyed before the second starts, so the tax of 20 can only come back
    // from the settings file.
    form.reset();

    dialogs.clearShown();
    auto second = start();
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(listEntries(*second), (QStringList{"Alpha", "Alle"}));
    EXPECT_EQ(orgTaxSpin(*second).value(), 20);
    close(*second);
    EXPECT_NE(settingsBytes().find("Orgsteuer=20\r\n"), std::string::npos);
}

TEST_F(MainWindowTest, StoredFolderThatNoLongerExistsListsStoredCharactersWithoutMessage) {
    // The folder stored is a subfolder that was never made, so the list has to come from the
    // stored entries. Alpha has an empty third field and is listed by its folder name; Beta has
    // "Bea" there and is listed as that.
    writeSettings("[ProgrammIntern]\r\nFirstrun=0\r\n[AnarchyOnline]\r\nVerzeichnis=" + gameDir() +
                  "gone/"
                  "\r\n[Charcount]\r\nChars=2\r\n[Char1]\r\nChars=Alpha,A,\r\n[Char2]\r\nChars="
                  "Beta,A,Bea\r\n");
    auto form = start();
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(listEntries(*form), (QStringList{"Alpha", "Bea", "Alle"}));
}

TEST_F(MainWindowTest, NewCharacterFolderIsAppendedAtTheEndAndEarlierNamesStay) {
    addCharacter("AccountA", "Beta");
    // Only Beta is stored, under the name "Bee", while the game folder holds Alpha too. Sorting
    // afresh would put Alpha first; the expected list keeps the stored entry in its place and adds
    // the new one behind it, before "Alle".
    writeSettings("[ProgrammIntern]\r\nFirstrun=0\r\n[AnarchyOnline]\r\nVerzeichnis=" + gameDir() +
                  "\r\n[Charcount]\r\nChars=1\r\n[Char1]\r\nChars=Beta,AccountA,Bee\r\n");
    addCharacter("AccountA", "Alpha");
    auto form = start();
    EXPECT_EQ(listEntries(*form), (QStringList{"Bee", "Alpha", "Alle"}));
}

TEST_F(MainWindowTest, GameFolderCommandCancelledKeepsListAndFolder) {
    addCharacter("AccountA", "Alpha");
    dialogs.queuePick(exePath());
    auto form = start();
    dialogs.clearShown();
    dialogs.queueCancel();

    trigger(*form, "gameFolderAction");

    EXPECT_EQ(dialogs.messages(), QStringList{kCommandCancelled});
    ASSERT_EQ(dialogs.fileRequests().size(), 1u);
    // The dialog opens on the path of the current game file, where a first run offers just the
    // bare name "Anarchy".
    EXPECT_EQ(dialogs.fileRequests().front().fileName, exePath());
    EXPECT_EQ(listEntries(*form), (QStringList{"Alpha", "Alle"}));
    close(*form);
    EXPECT_NE(settingsBytes().find("Verzeichnis=" + gameDir() + "\r\n"), std::string::npos);
}

TEST_F(MainWindowTest, CommandThatRunsOutOfMemoryTellsTheSystemsReasonAndTheWindowGoesOn) {
    addCharacter("AccountA", "Alpha");
    dialogs.queuePick(exePath());
    auto form = start();
    dialogs.clearShown();
    // Makes the dialog fail for want of memory in the middle of the command, so the error has to
    // be caught on the way out of it.
    dialogs.queueOutOfMemory();

    trigger(*form, "gameFolderAction");

    ASSERT_EQ(dialogs.errors().size(), 1u);
    // strerror gives its text in the encoding of the locale, hence fromLocal8Bit. The user is to
    // read the system's reason, not the name of the C++ exception, which the next check rules out.
    EXPECT_TRUE(dialogs.errors().front().contains(QString::fromLocal8Bit(std::strerror(ENOMEM))))
        << dialogs.errors().front().toStdString();
    EXPECT_FALSE(dialogs.errors().front().contains("bad_alloc"));
    EXPECT_EQ(listEntries(*form), (QStringList{"Alpha", "Alle"}));
    close(*form);
}

// The new folder replaces the list instead of adding to it: Alpha, which it lacks, disappears,
// while Beta keeps the name stored for its folder.
TEST_F(MainWindowTest, GameFolderCommandRebuildsListInScanOrderWithNamesByFolder) {
    TempDir other;
    other.writeFile("Prefs/Acc/Beta/prefs.xml", "");
    // A second prefs.xml below the same character gives a second entry for Beta. Both are listed
    // as "Bea", and Gamma is therefore saved as the third character, not the second.
    other.writeFile("Prefs/Acc/Beta/sub/prefs.xml", "");
    other.writeFile("Prefs/Acc/Gamma/prefs.xml", "");
    writeSettings("[ProgrammIntern]\r\nFirstrun=0\r\n[AnarchyOnline]\r\nVerzeichnis=" + gameDir() +
                  "\r\n[Charcount]\r\nChars=2\r\n[Char1]\r\nChars=Alpha,Acc,Al\r\n"
                  "[Char2]\r\nChars=Beta,Acc,Bea\r\n");
    auto form = start();
    dialogs.queuePick(QString::fromStdString((other.path() / "anarchy.exe").string()));

    trigger(*form, "gameFolderAction");

    EXPECT_EQ(listEntries(*form), (QStringList{"Bea", "Bea", "Gamma", "Alle"}));
    // The command itself writes nothing; the close saves the new folder and list.
    EXPECT_EQ(settingsBytes().find(other.folder()), std::string::npos);
    close(*form);
    EXPECT_NE(settingsBytes().find("Verzeichnis=" + other.folder() + "\r\n"), std::string::npos);
    EXPECT_NE(settingsBytes().find("[Char3]\r\nChars=Gamma,Acc,\r\n"), std::string::npos);
}

// A stored number that is not an integer, in the file's own Windows-1252 bytes.
struct NotAnIntegerCase {
    const char* name;
    // Text that follows the stored folder. It may open with a key and no header, as Orgsteuer
    // does, and then continues the section storedSettings left open.
    const char* sections;
    // Holds the message in Unicode, so byte F6 of the file has to arrive here as "ö".
    QString error;
};

// The escape \xF6 takes in every hex digit after it and ends here only because "l" is none. A
// value with a digit or a letter from a to f in that place needs its literal split in two.
const NotAnIntegerCase kNotAnInteger[] = {
    {"Count", "Orgsteuer=30\r\n[Charcount]\r\nChars=abc\r\n[Char1]\r\nChars=Alpha,Acc,Al\r\n",
     QStringLiteral("'abc' is not a valid integer value.")},
    {"CountWithUmlaut", "[Charcount]\r\nChars=zw\xF6lf\r\n",
     QStringLiteral("'zwölf' is not a valid integer value.")},
    {"OrgTaxWithUmlaut",
     "OrgSteuer=zw\xF6lf\r\n[Charcount]\r\nChars=1\r\n[Char1]\r\nChars=Alpha,Acc,Al\r\n",
     QStringLiteral("'zwölf' is not a valid integer value.")},
};

// GoogleTest finds this by argument-dependent lookup and names the case in its output; otherwise
// it would print the raw bytes of the struct.
void PrintTo(const NotAnIntegerCase& entry, std::ostream* out) {
    *out << entry.name;
}

// WindowTest is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class NotAnIntegerTest : public WindowTest,
                         public ::testing::WithParamInterface<NotAnIntegerCase> {};

TEST_P(NotAnIntegerTest, ShowsTheErrorWithTheStoredLettersAndLosesNothingAtClose) {
    // Kept for the comparison after the close: a start that failed on a bad number must not save
    // its incomplete state over the file. In the first case the tax of 30 and the name "Al" would
    // otherwise be at risk.
    const std::string stored = storedSettings(gameDir(), GetParam().sections);
    writeSettings(stored);
    auto form = start();
    EXPECT_EQ(dialogs.errors(), QStringList{GetParam().error});
    EXPECT_TRUE(form->isVisible());
    close(*form);
    EXPECT_EQ(settingsBytes(), stored);
}

INSTANTIATE_TEST_SUITE_P(Values, NotAnIntegerTest, ::testing::ValuesIn(kNotAnInteger), CaseName());

TEST_F(MainWindowTest, UnwritableSettingsAtCloseShowsOneErrorAndTheWindowCloses) {
    addCharacter("AccountA", "Alpha");
    dialogs.queuePick(exePath());
    auto form = start();
    const std::string before = settingsBytes();
    // Made read-only only after the start, because picking the folder on a first run already
    // writes the settings. The object stays in scope to the end, so the close runs against the
    // locked folder.
    ReadOnlyFolder readOnly(settingsFolder.path());
    if (!readOnly.ok()) {
        GTEST_SKIP() << "this file system cannot make a folder read-only";
    }

    close(*form);

    // The close has several values to save, yet the user is told once, and the window goes away
    // all the same.
    EXPECT_EQ(dialogs.errors(),
              QStringList{"Unable to write to " + QString::fromStdString(settingsPath()) + "."});
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(settingsBytes(), before);
}

TEST_F(MainWindowTest, EndOfSessionSavesAsTheCloseDoes) {
    addCharacter("AccountA", "Alpha");
    dialogs.queuePick(exePath());
    auto form = start();
    form->saveForSessionEnd();
    // A character entry proves the full save, since the pick during the start stores nothing but
    // the folder.
    EXPECT_NE(settingsBytes().find("[Char1]\r\nChars=Alpha,AccountA,\r\n"), std::string::npos);
}

TEST_F(MainWindowTest, MenuCloseRunsTheCloseSequence) {
    dialogs.queueCancel();
    auto form = start();
    trigger(*form, "quitAction");
    EXPECT_FALSE(form->isVisible());
    // Firstrun is written by the close and not by a cancelled start, so finding it shows that the
    // menu command saved and did not merely hide the window.
    EXPECT_NE(settingsBytes().find("Firstrun=0"), std::string::npos);
}

TEST_F(MainWindowTest, WindowOpensAtTheTopLeftInItsDesignSizeWithItsFourMenus) {
    dialogs.queueCancel();
    auto form = start();
    EXPECT_EQ(form->pos(), QPoint(0, 0));
    // Measured on the central widget, which leaves the menu bar and the window frame out of the
    // design size.
    EXPECT_EQ(form->centralWidget()->size(), QSize(610, 582));
    const QMenuBar& bar = child<QMenuBar>(*form, "menuBar");
    ASSERT_EQ(bar.actions().size(), 4);
    const char* const menus[] = {"fileMenu", "optionsMenu", "viewMenu", "helpMenu"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bar.actions()[i]->menu(), &child<QMenu>(*form, menus[i])) << menus[i];
    }
    // Lists a menu as object names, in order: "-" for a separator, the submenu's own name where an
    // entry opens one, otherwise the action's name. The view menu thus gives "overviewAction",
    // "-", "languageMenu". Object names do not change with the language, as the visible texts may.
    const auto commands = [&](const char* menu) {
        QStringList names;
        for (const QAction* action : child<QMenu>(*form, menu).actions()) {
            names << (action->isSeparator()       ? QStringLiteral("-")
                      : action->menu() != nullptr ? action->menu()->objectName()
                                                  : action->objectName());
        }
        return names;
    };
    EXPECT_EQ(commands("fileMenu"), QStringList{"quitAction"});
    EXPECT_EQ(commands("optionsMenu"), (QStringList{"gameFolderAction", "notifyAction"}));
    EXPECT_EQ(commands("viewMenu"), (QStringList{"overviewAction", "-", "languageMenu"}));
    EXPECT_EQ(commands("helpMenu"), (QStringList{"aboutAction", "aboutQtAction"}));
    EXPECT_EQ(commands("languageMenu"), (QStringList{"systemLanguageAction", "germanLanguageAction",
                                                     "englishLanguageAction"}));
    // One language at a time, the system's until the user chooses.
    for (const QAction* action : child<QMenu>(*form, "languageMenu").actions()) {
        EXPECT_TRUE(action->isCheckable()) << action->objectName().toStdString();
        EXPECT_EQ(action->isChecked(), action->objectName() == "systemLanguageAction")
            << action->objectName().toStdString();
        // Asserted, because the next line dereferences the group.
        ASSERT_NE(action->actionGroup(), nullptr);
        EXPECT_TRUE(action->actionGroup()->isExclusive());
    }
    EXPECT_EQ(child<QAction>(*form, "overviewAction").shortcut(),
              QKeySequence(QStringLiteral("Ctrl+U")));
    // Rename controls wait for a click on a character.
    EXPECT_FALSE(nameEdit(*form).isVisible());
    EXPECT_FALSE(renameButton(*form).isVisible());
}

}  // namespace
}  // namespace quorvane::testing
