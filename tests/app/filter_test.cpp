#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include "app/filter_edit.h"
#include "app/log_view.h"
#include "tests/app/window_fixture.h"

namespace quorvane::testing {
namespace {

// Windows over a game folder with a few sales, German digit grouping.
class FilterTest : public WindowTest {
  protected:
    void SetUp() override {
        addCharacter("Acc", "Alpha",
                     "<div indent=wrapped>1500 credits: Nano Crystal bought by J\xC4GER</div>\r\n"
                     "<div indent=wrapped>200 credits: Robot Junk bought by j\xE4ger</div>\r\n"
                     "<div indent=wrapped>30 credits: NANO Recharger bought by Kamotor</div>\r\n");
        addCharacter("Acc", "Beta", "<div indent=wrapped>4000 credits: nano crystal</div>\r\n");
        writeSettings(storedSettings(gameDir(), "Orgsteuer=10\r\n"));
    }

    // Types text into the emptied edit, key by key.
    static void type(const MainWindow& form, const QString& text) {
        retype(filterEdit(form), text);
        ASSERT_EQ(filterEdit(form).text(), text);
    }

    const GermanDigits digits;
};

TEST_F(FilterTest, EditSitsInTheStripAboveTheViewAtItsRightEndAndIsNamedFilter) {
    auto form = start();
    const QRect edit = filterEdit(*form).geometry();
    const QRect view = logView(*form).geometry();
    EXPECT_EQ(edit.right(), view.right());
    EXPECT_GE(edit.left(), view.left());
    EXPECT_GE(edit.top(), 0);
    EXPECT_LE(edit.bottom(), view.top());
    EXPECT_EQ(filterEdit(*form).placeholderText(), QStringLiteral("Filter"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&filterEdit(*form));
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Filter"));

    // It keeps its place at the view's right end when the window grows.
    form->resize(form->width() + 100, form->height() + 50);
    EXPECT_EQ(filterEdit(*form).geometry().right(), logView(*form).geometry().right());
    EXPECT_EQ(filterEdit(*form).geometry().top(), edit.top());
}

TEST_F(FilterTest, TypingShowsTheLinesThatHoldTheTextIgnoringCaseWithTheirFigures) {
    auto form = start();
    click(*form, 0);
    ASSERT_EQ(figures(*form), (QStringList{"1.730 Credits", "173 Credits", "1.557 Credits"}));

    type(*form, QStringLiteral("nano"));
    EXPECT_EQ(shownLines(*form),
              (QStringList{QStringLiteral("1500 credits: Nano Crystal bought by JÄGER"),
                           QStringLiteral("30 credits: NANO Recharger bought by Kamotor")}));
    EXPECT_EQ(figures(*form), (QStringList{"1.530 Credits", "153 Credits", "1.377 Credits"}));

    // ä finds Ä, and Ä finds ä.
    for (const QString& text : {QStringLiteral("jäger"), QStringLiteral("JÄGER")}) {
        type(*form, text);
        EXPECT_EQ(logView(*form).lineCount(), 2u) << text.toStdString();
        EXPECT_EQ(figures(*form).front(), QStringLiteral("1.700 Credits"));
    }

    type(*form, QStringLiteral("nothing like it"));
    EXPECT_EQ(logView(*form).lineCount(), 0u);
    EXPECT_EQ(figures(*form), (QStringList{"0 Credits", "0 Credits", "0 Credits"}));
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(FilterTest, EscapeEmptiesTheFilterAndEveryLineShowsAgain) {
    auto form = start();
    click(*form, 0);
    type(*form, QStringLiteral("robot"));
    ASSERT_EQ(logView(*form).lineCount(), 1u);
    QTest::keyClick(&filterEdit(*form), Qt::Key_Escape);
    EXPECT_EQ(filterEdit(*form).text(), QString());
    EXPECT_EQ(logView(*form).lineCount(), 3u);
    EXPECT_EQ(figures(*form).front(), QStringLiteral("1.730 Credits"));
}

TEST_F(FilterTest, FilterStaysAcrossClicksOrgTaxChangesAndLiveUpdates) {
    auto form = start();
    click(*form, 0);
    type(*form, QStringLiteral("NANO CRYSTAL"));
    ASSERT_EQ(logView(*form).lineCount(), 1u);

    click(*form, 2);
    EXPECT_EQ(shownLines(*form),
              (QStringList{QStringLiteral("1500 credits: Nano Crystal bought by JÄGER"),
                           QStringLiteral("4000 credits: nano crystal")}));
    EXPECT_EQ(figures(*form).front(), QStringLiteral("5.500 Credits"));

    typeOrgTax(*form, 50);
    EXPECT_EQ(figures(*form), (QStringList{"5.500 Credits", "2.750 Credits", "2.750 Credits"}));
    EXPECT_EQ(logView(*form).lineCount(), 2u);

    game.appendFile("Prefs/Acc/Beta/Playershoplog.html",
                    "<div indent=wrapped>500 credits: Nano Crystal</div>\r\n"
                    "<div indent=wrapped>7 credits: Robot Junk</div>\r\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return logView(*form).lineCount() == 3; }, kDeadlineMs));
    EXPECT_EQ(figures(*form).front(), QStringLiteral("6.000 Credits"));
}

TEST_F(FilterTest, FilterAppliesToTheNoticeOfACharacterWithoutALog) {
    addCharacter("Acc", "Char4711");
    auto form = start();
    click(*form, 2);
    ASSERT_EQ(shownLines(*form), QStringList{"Der Char Char4711 hat nichts verkauft"});
    type(*form, QStringLiteral("verkauft"));
    EXPECT_EQ(shownLines(*form), QStringList{"Der Char Char4711 hat nichts verkauft"});
    // The notice's number counts nothing.
    EXPECT_EQ(figures(*form).front(), QStringLiteral("0 Credits"));
    type(*form, QStringLiteral("crystal"));
    EXPECT_EQ(logView(*form).lineCount(), 0u);
}

}  // namespace
}  // namespace quorvane::testing
