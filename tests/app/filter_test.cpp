/*
 * Drives the filter edit of a real main window and checks what it leaves of the chosen logs. Each
 * test first puts logs and settings into a game folder, then starts the window, clicks an entry of
 * its list and types or pastes a filter text. It then compares the lines left in the view and the
 * three figures: the sum, the tax share and the remainder. The files have to be there before the
 * window starts, except where a test appends to a log to watch a live update.
 */
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSpinBox>
#include <QTest>
#include <ostream>

#include "app/filter_edit.h"
#include "app/log_view.h"
#include "tests/app/window_fixture.h"
#include "tests/support/case_name.h"

namespace quorvane::testing {
namespace {

// Windows over a game folder with a few sales, German digit grouping.
class FilterTest : public WindowTest {
  protected:
    void SetUp() override {
        // The logs are raw Windows-1252 bytes: \xC4 is Ä and \xE4 is ä, so the two buyers differ
        // in case only, outside ASCII too. The sales add up to 1500 + 200 + 30 = 1730.
        addCharacter("Acc", "Alpha",
                     "<div indent=wrapped>1500 credits: Nano Crystal bought by J\xC4GER</div>\r\n"
                     "<div indent=wrapped>200 credits: Robot Junk bought by j\xE4ger</div>\r\n"
                     "<div indent=wrapped>30 credits: NANO Recharger bought by Kamotor</div>\r\n");
        // The lower-case item name matches Alpha's first line when case is ignored, so one filter
        // text can find lines in both logs.
        addCharacter("Acc", "Beta", "<div indent=wrapped>4000 credits: nano crystal</div>\r\n");
        writeSettings(storedSettings(gameDir(), "Orgsteuer=10\r\n"));
    }

    // Types text into the emptied edit, key by key.
    static void type(const MainWindow& form, const QString& text) {
        // The check is fatal only to this helper: the calling test goes on after a failure here.
        retype(filterEdit(form), text);
        ASSERT_EQ(filterEdit(form).text(), text);
    }

    // Pastes the clipboard's text, as these bytes of text/plain, into the emptied edit.
    static void paste(const MainWindow& form, const QByteArray& bytes) {
        // The clipboard takes ownership of the data in setMimeData, so it is not deleted here.
        // Setting raw bytes instead of a QString leaves the decoding to the paste, which lets a
        // test hand over bytes that are not valid UTF-8.
        auto* data = new QMimeData;
        data->setData(QStringLiteral("text/plain"), bytes);
        QApplication::clipboard()->setMimeData(data);
        retype(filterEdit(form), QString());
        QTest::keyClick(&filterEdit(form), Qt::Key_V, Qt::ControlModifier);
    }

    // As a member it outlives the window, which each test holds in a local variable.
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

    // Keeps 1500 and 30 of the three sales: the sum is 1530, 10 percent of it 153, and 1377
    // remains. The tax is thus worked out from the filtered sum, not from the whole log's.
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

    // The entry after the two characters shows both their logs. The filter typed before the click
    // applies to the new lines at once: 1500 + 4000 = 5500.
    click(*form, 2);
    EXPECT_EQ(shownLines(*form),
              (QStringList{QStringLiteral("1500 credits: Nano Crystal bought by JÄGER"),
                           QStringLiteral("4000 credits: nano crystal")}));
    EXPECT_EQ(figures(*form).front(), QStringLiteral("5.500 Credits"));

    typeOrgTax(*form, 50);
    EXPECT_EQ(figures(*form), (QStringList{"5.500 Credits", "2.750 Credits", "2.750 Credits"}));
    EXPECT_EQ(logView(*form).lineCount(), 2u);

    // One appended line matches and one does not, so the view grows from two lines to three and
    // the sum from 5500 to 6000. A count of four would mean that new lines bypass the filter.
    game.appendFile("Prefs/Acc/Beta/Playershoplog.html",
                    "<div indent=wrapped>500 credits: Nano Crystal</div>\r\n"
                    "<div indent=wrapped>7 credits: Robot Junk</div>\r\n");
    // Waiting runs the event loop, without which the window could not notice the write.
    EXPECT_TRUE(QTest::qWaitFor([&] { return logView(*form).lineCount() == 3; }, kDeadlineMs));
    EXPECT_EQ(figures(*form).front(), QStringLiteral("6.000 Credits"));
}

TEST_F(FilterTest, FilterAppliesToTheNoticeOfACharacterWithoutALog) {
    // Added before the start, the third character takes entry 2, which shows both logs in the
    // other tests.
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

// A filter text with a character Windows-1252 cannot hold, as it reaches the edit: typed, or
// pasted as bytes that are not UTF-8. As "?" each would find the line that asks a question.
struct OutsideTheCodePageCase {
    const char* name;
    QString typed;
    // Empty for a typed case: the test chooses between typing and pasting by this field, so a case
    // fills just one of the two.
    QByteArray pasted;
};

const OutsideTheCodePageCase kOutsideTheCodePage[] = {
    {"Omega", QStringLiteral("das\u03A9"), {}},
    {"Emoji", QString::fromUtf8("das\xF0\x9F\x98\x80"), {}},
    {"PastedBytesThatAreNoUtf8", {}, QByteArray("das\xFF")},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failure would print the case as raw bytes.
void PrintTo(const OutsideTheCodePageCase& entry, std::ostream* out) {
    *out << entry.name;
}

class OutsideTheCodePageTest : public FilterTest,
                               public ::testing::WithParamInterface<OutsideTheCodePageCase> {};

TEST_P(OutsideTheCodePageTest, FilterWithACharacterTheCodePageCannotHoldShowsNoLineAndZeroFigures) {
    addCharacter("Acc", "Gamma", "<div indent=wrapped>2000 credits: Was ist das?</div>\r\n");
    auto form = start();
    // Gamma moves the entry with all logs from 2 to 3; it shows 3 + 1 + 1 = 5 lines.
    click(*form, 3);
    ASSERT_EQ(logView(*form).lineCount(), 5u);
    if (GetParam().pasted.isEmpty()) {
        type(*form, GetParam().typed);
    } else {
        paste(*form, GetParam().pasted);
        // The byte 0xFF never occurs in UTF-8, so decoding puts the replacement character U+FFFD
        // in its place.
        ASSERT_EQ(filterEdit(*form).text(), QStringLiteral("das\uFFFD"));
    }
    EXPECT_EQ(shownLines(*form), QStringList{});
    EXPECT_EQ(figures(*form), (QStringList{"0 Credits", "0 Credits", "0 Credits"}));
    EXPECT_TRUE(dialogs.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Texts, OutsideTheCodePageTest, ::testing::ValuesIn(kOutsideTheCodePage),
                         CaseName());

TEST_F(FilterTest, PastedLineLosesItsLineBreakAndFindsTheLineItWasCopiedFrom) {
    auto form = start();
    click(*form, 2);
    for (const char* breakAtTheEnd : {"\r\n", "\n", "\r"}) {
        // The shown lines hold no break, so one kept in the filter text would match nothing. Each
        // round empties the edit first, so no text is left over from the round before.
        paste(*form, QByteArray("30 credits: NANO Recharger") + breakAtTheEnd);
        EXPECT_EQ(filterEdit(*form).text(), QStringLiteral("30 credits: NANO Recharger"));
        EXPECT_EQ(shownLines(*form),
                  QStringList{QStringLiteral("30 credits: NANO Recharger bought by Kamotor")});
        EXPECT_EQ(figures(*form).front(), QStringLiteral("30 Credits"));
    }
}

}  // namespace
}  // namespace quorvane::testing
