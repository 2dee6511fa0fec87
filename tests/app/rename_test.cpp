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

    static void rename(MainWindow& form, int row, const QString& name) {
        click(form, row);
        form.nameEdit_->setText(name);
        form.renameButton_->click();
    }
};

// A name confirmed for Beta, what the list shows, and whether renaming is offered again on the
// next click, in this run and after a restart.
struct RenameCase {
    const char* name;
    QString newName;
    QStringList shown;
    bool offeredAgain;
    std::string storedLine;
    QStringList shownAfterRestart;
    bool offeredAfterRestart;
};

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
    RenameTest::rename(*form, 1, rename.newName);

    EXPECT_EQ(listEntries(*form), rename.shown);
    EXPECT_TRUE(form->characterList_->item(1)->isSelected());
    EXPECT_FALSE(form->nameEdit_->isVisible());
    EXPECT_FALSE(form->renameButton_->isEnabled());
    // The edit keeps the text for the next time it is offered.
    EXPECT_EQ(form->nameEdit_->text(), rename.newName);
    click(*form, 1);
    EXPECT_EQ(form->nameEdit_->isVisible(), rename.offeredAgain);
    EXPECT_EQ(form->renameButton_->isEnabled(), rename.offeredAgain);
    close(*form);
    EXPECT_NE(settingsBytes().find(rename.storedLine), std::string::npos) << settingsBytes();

    auto second = start();
    EXPECT_EQ(listEntries(*second), rename.shownAfterRestart);
    click(*second, 1);
    EXPECT_EQ(second->nameEdit_->isVisible(), rename.offeredAfterRestart);
}

INSTANTIATE_TEST_SUITE_P(Names, RenameCaseTest, ::testing::ValuesIn(kRenames), CaseName());

TEST_F(RenameTest, NameWithCommasAndUmlautsRoundTripsAndOtherCharactersBecomeQuestionMarks) {
    addCharacter("Acc", "Alpha");
    addCharacter("Acc", "Beta");
    auto form = startInGame();
    rename(*form, 0, QStringLiteral("Zoë, die Händlerin, Ümit"));
    rename(*form, 1, QStringLiteral("Čapek €"));
    close(*form);
    EXPECT_NE(settingsBytes().find("Chars=Alpha,Acc,Zo\xEB, die H\xE4ndlerin, \xDCmit\r\n"),
              std::string::npos);
    EXPECT_NE(settingsBytes().find("Chars=Beta,Acc,?apek \x80\r\n"), std::string::npos);

    auto second = start();
    EXPECT_EQ(listEntries(*second), (QStringList{QStringLiteral("Zoë, die Händlerin, Ümit"),
                                                 QStringLiteral("?apek €"), "Alle"}));
}

TEST_F(RenameTest, EnterConfirmsWhileTheButtonIsOfferedAndDoesNothingOtherwise) {
    addCharacter("Acc", "Alpha");
    auto form = startInGame();
    click(*form, 0);
    form->nameEdit_->setText(QStringLiteral("Al"));
    QTest::keyClick(form->nameEdit_, Qt::Key_Return);
    QTest::qWait(200);  // the default button's press animation
    EXPECT_EQ(listEntries(*form), (QStringList{"Al", "Alle"}));

    click(*form, 1);
    QTest::keyClick(form->characterList_, Qt::Key_Return);
    QTest::qWait(200);
    EXPECT_EQ(listEntries(*form), (QStringList{"Al", "Alle"}));
}

// The list the game-folder command makes of Alpha, Beta and Gamma, and the row clicked before.
struct RebuiltCase {
    const char* name;
    int clickedRow;
    std::vector<std::string> folders;
};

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
    ASSERT_TRUE(form->renameButton_->isVisible());
    form->nameEdit_->setText(QStringLiteral("Nobody"));
    dialogs.queuePick(exePathIn(other.path()));

    form->gameFolderAction_->trigger();

    ASSERT_EQ(listEntries(*form), rebuilt);
    EXPECT_FALSE(form->nameCaption_->isVisible());
    EXPECT_FALSE(form->nameEdit_->isVisible());
    EXPECT_FALSE(form->renameButton_->isVisible());
    EXPECT_FALSE(form->renameButton_->isEnabled());
    form->renameButton_->click();
    form->onRenameConfirmed();
    EXPECT_TRUE(dialogs.errors().empty());
    EXPECT_EQ(listEntries(*form), rebuilt);
    for (const auto& character : form->characters()) {
        EXPECT_TRUE(character.displayName.empty()) << character.characterFolder;
    }

    click(*form, 0);
    EXPECT_TRUE(form->renameButton_->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Lists, RebuiltListRenameTest, ::testing::ValuesIn(kRebuilt), CaseName());

}  // namespace
}  // namespace quorvane::testing
