#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "tests/app/window_fixture.h"

namespace quorvane::testing {
namespace {

class RenameTest : public WindowTest {
  protected:
    std::unique_ptr<TForm1> startInGame() {
        writeSettings(storedSettings(gameDir()));
        return start();
    }

    static void rename(TForm1& form, int row, const QString& name) {
        click(form, row);
        form.edCharname->setText(name);
        form.btnCharname->click();
    }
};

TEST_F(RenameTest, NameIsShownAtOnceAndStoredAcrossRuns) {
    addCharacter("Acc", "Alpha");
    addCharacter("Acc", "Beta");
    auto form = startInGame();
    rename(*form, 1, QStringLiteral("Bea"));

    EXPECT_EQ(listEntries(*form), (QStringList{"Alpha", "Bea", "Alle"}));
    EXPECT_TRUE(form->ListChars->item(1)->isSelected());
    EXPECT_FALSE(form->edCharname->isVisible());
    EXPECT_FALSE(form->btnCharname->isEnabled());
    EXPECT_EQ(form->edCharname->text(), QStringLiteral("Bea"));
    close(*form);
    EXPECT_NE(settingsBytes().find("[Char2]\r\nChars=Beta,Acc,Bea\r\n"), std::string::npos);

    auto second = start();
    EXPECT_EQ(listEntries(*second), (QStringList{"Alpha", "Bea", "Alle"}));
    click(*second, 1);
    EXPECT_FALSE(second->edCharname->isVisible());
}

TEST_F(RenameTest, EmptyNameShowsEmptyUntilRestartThenTheFolderNameWithRenamingOffered) {
    addCharacter("Acc", "Alpha");
    auto form = startInGame();
    rename(*form, 0, QString());
    EXPECT_EQ(listEntries(*form), (QStringList{"", "Alle"}));
    click(*form, 0);
    EXPECT_FALSE(form->edCharname->isVisible());
    close(*form);

    auto second = start();
    EXPECT_EQ(listEntries(*second), (QStringList{"Alpha", "Alle"}));
    click(*second, 0);
    EXPECT_TRUE(second->edCharname->isVisible());
}

TEST_F(RenameTest, NameEqualToTheFolderNameKeepsRenamingOnOffer) {
    addCharacter("Acc", "Alpha");
    auto form = startInGame();
    rename(*form, 0, QStringLiteral("Alpha"));
    click(*form, 0);
    EXPECT_TRUE(form->edCharname->isVisible());
    EXPECT_TRUE(form->btnCharname->isEnabled());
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
    form->edCharname->setText(QStringLiteral("Al"));
    QTest::keyClick(form->edCharname, Qt::Key_Return);
    QTest::qWait(200);  // the default button's press animation
    EXPECT_EQ(listEntries(*form), (QStringList{"Al", "Alle"}));

    click(*form, 1);
    QTest::keyClick(form->ListChars, Qt::Key_Return);
    QTest::qWait(200);
    EXPECT_EQ(listEntries(*form), (QStringList{"Al", "Alle"}));
}

TEST_F(RenameTest, ConfirmationWithNoCharacterAtTheSelectionChangesNothing) {
    addCharacter("Acc", "Alpha");
    addCharacter("Acc", "Beta");
    addCharacter("Acc", "Gamma");
    TempDir other;
    other.writeFile("Prefs/Acc/Delta/prefs.xml", "");
    auto form = startInGame();
    click(*form, 2);
    dialogs.queuePick(QString::fromStdString((other.path() / "Anarchy.exe").string()));
    form->AnarchyOnlineVerzeichnis1->trigger();
    ASSERT_EQ(listEntries(*form), (QStringList{"Delta", "Alle"}));

    // The command leaves the rename controls as they were, on offer for a position now gone.
    ASSERT_TRUE(form->btnCharname->isVisible());
    form->edCharname->setText(QStringLiteral("Nobody"));
    form->btnCharname->click();

    EXPECT_TRUE(dialogs.errors().empty());
    EXPECT_EQ(listEntries(*form), (QStringList{"Delta", "Alle"}));
    ASSERT_EQ(form->charList().size(), 1u);
    EXPECT_TRUE(form->charList().front().DisplayName.empty());
}

}  // namespace
}  // namespace quorvane::testing
