#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/window_fixture.h"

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

TEST_F(RenameTest, NameIsShownAtOnceAndStoredAcrossRuns) {
    addCharacter("Acc", "Alpha");
    addCharacter("Acc", "Beta");
    auto form = startInGame();
    rename(*form, 1, QStringLiteral("Bea"));

    EXPECT_EQ(listEntries(*form), (QStringList{"Alpha", "Bea", "Alle"}));
    EXPECT_TRUE(form->characterList_->item(1)->isSelected());
    EXPECT_FALSE(form->nameEdit_->isVisible());
    EXPECT_FALSE(form->renameButton_->isEnabled());
    EXPECT_EQ(form->nameEdit_->text(), QStringLiteral("Bea"));
    close(*form);
    EXPECT_NE(settingsBytes().find("[Char2]\r\nChars=Beta,Acc,Bea\r\n"), std::string::npos);

    auto second = start();
    EXPECT_EQ(listEntries(*second), (QStringList{"Alpha", "Bea", "Alle"}));
    click(*second, 1);
    EXPECT_FALSE(second->nameEdit_->isVisible());
}

TEST_F(RenameTest, EmptyNameShowsEmptyUntilRestartThenTheFolderNameWithRenamingOffered) {
    addCharacter("Acc", "Alpha");
    auto form = startInGame();
    rename(*form, 0, QString());
    EXPECT_EQ(listEntries(*form), (QStringList{"", "Alle"}));
    click(*form, 0);
    EXPECT_FALSE(form->nameEdit_->isVisible());
    close(*form);

    auto second = start();
    EXPECT_EQ(listEntries(*second), (QStringList{"Alpha", "Alle"}));
    click(*second, 0);
    EXPECT_TRUE(second->nameEdit_->isVisible());
}

TEST_F(RenameTest, NameEqualToTheFolderNameKeepsRenamingOnOffer) {
    addCharacter("Acc", "Alpha");
    auto form = startInGame();
    rename(*form, 0, QStringLiteral("Alpha"));
    click(*form, 0);
    EXPECT_TRUE(form->nameEdit_->isVisible());
    EXPECT_TRUE(form->renameButton_->isEnabled());
}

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
    dialogs.queuePick(QString::fromStdString((other.path() / "Anarchy.exe").string()));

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

INSTANTIATE_TEST_SUITE_P(Lists, RebuiltListRenameTest, ::testing::ValuesIn(kRebuilt),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvane::testing
