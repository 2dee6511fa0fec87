/*
 * Drives the main window through renaming characters and compares what the list shows, whether the
 * name edit and button are offered, and the raw bytes of the settings. The tests make the
 * character folders first, start the window on them, then click, type and confirm through the
 * fixture's helpers. The settings are read after the window has closed, and a second start() on
 * the same settings shows what a later run makes of them. The last group replaces the list with
 * the game-folder command while a name is half typed.
 */
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/window_fixture.h"
#include "tests/support/case_name.h"

namespace quorvane::testing {
namespace {

class RenameTest : public WindowTest {
  protected:
    std::unique_ptr<MainWindow> startInGame() {
        writeSettings(storedSettings(gameDir()));
        return start();
    }
};

// A name confirmed for Beta, what the list shows, and whether renaming is offered again on the
// next click, in this run and after a restart.
struct RenameCase {
    const char* name;
    QString newName;
    QStringList shown;
    bool offeredAgain;
    // Searched for in the raw settings, so the line end matters: with it, "Chars=Beta,Acc,"
    // matches an empty name and nothing longer.
    std::string storedLine;
    QStringList shownAfterRestart;
    bool offeredAfterRestart;
};

// Renaming is offered while the entry shows the folder's name: "Bea" differs from "Beta" and ends
// the offer, in this run and the next. "Alle" follows the characters in the list.
const RenameCase kRenames[] = {
    {"NewName",
     QStringLiteral("Bea"),
     {"Alpha", "Bea", "Alle"},
     false,
     "[Char2]\r\nChars=Beta,Acc,Bea\r\n",
     {"Alpha", "Bea", "Alle"},
     false},
    // Empty until the restart, which shows the folder's name and offers renaming again.
    {"EmptyName",
     QString(),
     {"Alpha", "", "Alle"},
     false,
     "[Char2]\r\nChars=Beta,Acc,\r\n",
     {"Alpha", "Beta", "Alle"},
     true},
    // The entry still shows the folder's name, so renaming stays on offer.
    {"FolderName",
     QStringLiteral("Beta"),
     {"Alpha", "Beta", "Alle"},
     true,
     "[Char2]\r\nChars=Beta,Acc,Beta\r\n",
     {"Alpha", "Beta", "Alle"},
     true},
};

void PrintTo(const RenameCase& entry, std::ostream* out) {
    *out << entry.name;
}

class RenameCaseTest : public RenameTest, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenameCaseTest, NameIsShownAtOnceAndStoredAcrossRuns) {
    const RenameCase& rename = GetParam();
    addCharacter("Acc", "Alpha");
    addCharacter("Acc", "Beta");
    auto form = startInGame();
    // The local variable rename hides the helper of that name, hence the qualified call.
    testing::rename(*form, 1, rename.newName);

    EXPECT_EQ(listEntries(*form), rename.shown);
    EXPECT_TRUE(characterList(*form).item(1)->isSelected());
    EXPECT_FALSE(nameEdit(*form).isVisible());
    EXPECT_FALSE(renameButton(*form).isEnabled());
    // The edit keeps the text for the next time it is offered.
    EXPECT_EQ(nameEdit(*form).text(), rename.newName);
    click(*form, 1);
    EXPECT_EQ(nameEdit(*form).isVisible(), rename.offeredAgain);
    EXPECT_EQ(renameButton(*form).isEnabled(), rename.offeredAgain);
    close(*form);
    EXPECT_NE(settingsBytes().find(rename.storedLine), std::string::npos) << settingsBytes();

    auto second = start();
    EXPECT_EQ(listEntries(*second), rename.shownAfterRestart);
    click(*second, 1);
    EXPECT_EQ(nameEdit(*second).isVisible(), rename.offeredAfterRestart);
}

INSTANTIATE_TEST_SUITE_P(Names, RenameCaseTest, ::testing::ValuesIn(kRenames), CaseName());

TEST_F(RenameTest, NameWithCommasAndUmlautsRoundTripsAndOtherCharactersBecomeQuestionMarks) {
    addCharacter("Acc", "Alpha");
    addCharacter("Acc", "Beta");
    auto form = startInGame();
    rename(*form, 0, QStringLiteral("Zoë, die Händlerin, Ümit"));
    rename(*form, 1, QStringLiteral("Čapek €"));
    close(*form);
    // Stored as Windows-1252, one byte a character: ë is EB and € is 80, while Č has no code there
    // and becomes a question mark. The name comes last in its line, so its own commas need no
    // escaping.
    EXPECT_NE(settingsBytes().find("Chars=Alpha,Acc,Zo\xEB, die H\xE4ndlerin, \xDCmit\r\n"),
              std::string::npos);
    EXPECT_NE(settingsBytes().find("Chars=Beta,Acc,?apek \x80\r\n"), std::string::npos);

    auto second = start();
    // The question mark comes back from the settings; the Č is lost once saved.
    EXPECT_EQ(listEntries(*second), (QStringList{QStringLiteral("Zoë, die Händlerin, Ümit"),
                                                 QStringLiteral("?apek €"), "Alle"}));
}

TEST_F(RenameTest, EnterConfirmsWhileTheButtonIsOfferedAndDoesNothingOtherwise) {
    addCharacter("Acc", "Alpha");
    auto form = startInGame();
    click(*form, 0);
    retype(nameEdit(*form), QStringLiteral("Al"));
    QTest::keyClick(&nameEdit(*form), Qt::Key_Return);
    // The button is clicked at the end of its press animation.
    EXPECT_TRUE(QTest::qWaitFor([&] { return listEntries(*form).front() == "Al"; }, kDeadlineMs));
    EXPECT_EQ(listEntries(*form), (QStringList{"Al", "Alle"}));

    // Row 1 is "Alle", as there is one character, and renaming is not offered for it.
    click(*form, 1);
    QTest::keyClick(&characterList(*form), Qt::Key_Return);
    // A press by the key would hold the button down until its animation ends, so this catches a
    // click that has not yet reached the list.
    EXPECT_FALSE(renameButton(*form).isDown());
    EXPECT_EQ(listEntries(*form), (QStringList{"Al", "Alle"}));
}

// The list the game-folder command makes of Alpha, Beta and Gamma, and the row clicked before.
struct RebuiltCase {
    const char* name;
    int clickedRow;
    std::vector<std::string> folders;
};

// The folders stand in the order the rebuilt list shows them. "Shortened" leaves "Delta" and
// "Alle", so row 2 no longer exists; in "Reordered" row 1 changes from Beta to Delta.
const RebuiltCase kRebuilt[] = {
    // The clicked position is gone.
    {"Shortened", 2, {"Delta"}},
    // The clicked position now holds another character.
    {"Reordered", 1, {"Alpha", "Delta"}},
};

void PrintTo(const RebuiltCase& entry, std::ostream* out) {
    *out << entry.name;
}

class RebuiltListRenameTest : public RenameTest,
                              public ::testing::WithParamInterface<RebuiltCase> {};

TEST_P(RebuiltListRenameTest, GameFolderCommandHidesRenamingUntilACharacterIsClicked) {
    addCharacter("Acc", "Alpha");
    addCharacter("Acc", "Beta");
    addCharacter("Acc", "Gamma");
    TempDir other;
    QStringList rebuilt;
    for (const std::string& folder : GetParam().folders) {
        other.writeFile("Prefs/Acc/" + folder + "/prefs.xml", "");
        rebuilt << QString::fromStdString(folder);
    }
    rebuilt << "Alle";
    auto form = startInGame();
    click(*form, GetParam().clickedRow);
    ASSERT_TRUE(renameButton(*form).isVisible());
    // Typed but not confirmed, so the text must not reach whichever character later holds the row.
    retype(nameEdit(*form), QStringLiteral("Nobody"));
    dialogs.queuePick(exePathIn(other.path()));

    trigger(*form, "gameFolderAction");

    ASSERT_EQ(listEntries(*form), rebuilt);
    EXPECT_FALSE(label(*form, "nameCaption").isVisible());
    EXPECT_FALSE(nameEdit(*form).isVisible());
    EXPECT_FALSE(renameButton(*form).isVisible());
    EXPECT_FALSE(renameButton(*form).isEnabled());
    // Input is sent straight to the hidden controls, since a remembered row could still be renamed
    // through them.
    QTest::mouseClick(&renameButton(*form), Qt::LeftButton);
    QTest::keyClick(&nameEdit(*form), Qt::Key_Return);
    QTest::keyClick(&characterList(*form), Qt::Key_Return);
    EXPECT_FALSE(renameButton(*form).isDown());
    EXPECT_TRUE(dialogs.errors().empty());
    EXPECT_EQ(listEntries(*form), rebuilt);

    click(*form, 0);
    EXPECT_TRUE(renameButton(*form).isVisible());
    close(*form);
    // No character got the name.
    EXPECT_EQ(settingsBytes().find("Nobody"), std::string::npos) << settingsBytes();
}

INSTANTIATE_TEST_SUITE_P(Lists, RebuiltListRenameTest, ::testing::ValuesIn(kRebuilt), CaseName());

}  // namespace
}  // namespace quorvane::testing
