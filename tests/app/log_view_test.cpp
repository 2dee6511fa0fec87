/*
 * Drives a log view with key, wheel and mouse events and through its accessibility interface, and
 * checks what it then shows, selects and scrolls to. The fixtures build on a small shown view and
 * fill it with a hundred short lines, two growing logs or one line of 4 MiB. Where text changes
 * while shown, the order matters: change the ShopLog, recount the LogSequence that holds it, then
 * tell the view by linesChanged what was replaced. Positions are log lines, display rows within a
 * line, or character offsets in the joined text, where a line break counts as one character.
 */
#include "app/log_view.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shoplog/log_sequence.h"
#include "tests/app/qt_helpers.h"
#include "tests/support/case_name.h"

namespace quorvane::testing {
namespace {

using app::LogView;
using shoplog::ShopLog;

// Shows the lines of one log from the top, as a sequence of that log alone.
void showLog(LogView& view, std::shared_ptr<const ShopLog> log) {
    view.setLines(std::make_shared<const shoplog::LogSequence>(
        std::vector<shoplog::LogSequence::Part>{std::move(log)}));
}

// The lines are given in the log's single-byte encoding, not in UTF-8: "\x80" is shown as € and
// "\xFC" as ü. An empty string makes an empty line.
std::shared_ptr<const ShopLog> logOf(std::initializer_list<std::string_view> lines) {
    auto log = std::make_shared<ShopLog>();
    for (std::string_view line : lines) {
        log->appendNotice(line);
    }
    return log;
}

std::shared_ptr<const ShopLog> numberedLog(int count) {
    auto log = std::make_shared<ShopLog>();
    for (int i = 0; i < count; ++i) {
        log->appendNotice("line " + std::to_string(i));
    }
    return log;
}

// Has spaces to wrap at. A hex escape takes in every hex digit that follows it, so \xE4 may stand
// before "nde", but before a letter from a to f the literal would have to be split.
const std::string kLongWords =
    "Ein Kunde hat bei Ihnen Nano Crystal (Combined Sharpshooter's Bracer) gekauft und 1.500.000 "
    "Credits bezahlt, dazu noch drei weitere Gegenst\xE4nde aus dem Laden am Markt";
// Has no space to wrap at, so it must be broken within the word.
const std::string kLongWord(160, 'x');

// A shown, sized view with a fixed font, so rows and wrapping do not depend on the desktop.
class LogViewTest : public ::testing::Test {
  protected:
    LogViewTest() {
        view.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        view.resize(300, 200);
        view.show();
    }

    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&view, k, modifiers);
    }

    // The angle is in eighths of a degree, 120 to a notch of a common wheel, and a negative y
    // scrolls towards the end. Pixels stay null unless a test plays a device that reports them.
    void wheel(QPoint angle, QPoint pixels = {}) {
        const QPointF at(view.width() / 2.0, view.height() / 2.0);
        QWheelEvent event(at, view.mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
    }

    // A release names the left button but holds none, and a move names none but holds the left,
    // which makes it a drag. The event is delivered before the call returns, so its effect can be
    // checked at once.
    void mouse(QEvent::Type type, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, view.mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          modifiers);
        QApplication::sendEvent(&view, &event);
    }

    // The middle of the character at offsetInText in text(), which must be on screen.
    QPoint pointAt(int offsetInText) {
        // The accessibility interface answers in screen coordinates, while the mouse events need
        // the view's own.
        auto* text = accessible()->textInterface();
        const QRect rect = text->characterRect(offsetInText);
        return view.mapFromGlobal(rect.center());
    }

    // Qt's cache owns the interface, so callers must not delete it.
    QAccessibleInterface* accessible() { return QAccessible::queryAccessibleInterface(&view); }

    LogView view;
};

TEST_F(LogViewTest, ShowsOneLineOfTextPerLogLineHoweverLongLinesWrap) {
    showLog(view, logOf({"Sold 5", kLongWords, kLongWord, "", "\x80 12 f\xFCr M\xFCller"}));

    EXPECT_EQ(view.lineCount(), 5u);
    EXPECT_EQ(view.lineText(0), QStringLiteral("Sold 5"));
    EXPECT_EQ(view.lineText(1), QString::fromLatin1(kLongWords));
    EXPECT_EQ(view.lineText(3), QString());
    EXPECT_EQ(view.lineText(4), QStringLiteral("€ 12 für Müller"));
    // One past the last line gives an empty text rather than a failure.
    EXPECT_EQ(view.lineText(5), QString());
    EXPECT_EQ(view.rowCount(0), 1);
    EXPECT_GT(view.rowCount(1), 1);
    EXPECT_GT(view.rowCount(2), 1);
    EXPECT_EQ(view.rowCount(3), 1);
    EXPECT_EQ(view.text(), QStringLiteral("Sold 5\n") + QString::fromLatin1(kLongWords) + "\n" +
                               QString::fromStdString(kLongWord) +
                               QStringLiteral("\n\n€ 12 für Müller"));
}

TEST_F(LogViewTest, EmptyLogAndClearShowNoLines) {
    EXPECT_EQ(view.lineCount(), 0u);
    ASSERT_NE(view.lines(), nullptr);

    showLog(view, logOf({"a", "b"}));
    // Gives clear() a selection to drop; one left behind would span text that is gone.
    view.selectAll();
    view.clear();

    EXPECT_EQ(view.lineCount(), 0u);
    EXPECT_EQ(view.lines()->lineCount(), 0u);
    EXPECT_EQ(view.text(), QString());
    EXPECT_EQ(view.selectedText(), QString());
    // Moving and selecting in a view without lines must do nothing, as there is no text for the
    // cursor to enter.
    key(Qt::Key_Down, Qt::ShiftModifier);
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view.selectedText(), QString());
}

TEST_F(LogViewTest, ResizeRewrapsLongLines) {
    showLog(view, logOf({kLongWords, kLongWord}));
    const int narrowWords = view.rowCount(0);
    const int narrowWord = view.rowCount(1);

    // A wider view needs fewer rows, and going back to the first width must give the first counts
    // again, so no state of the earlier layout may linger.
    view.resize(600, 200);
    EXPECT_LT(view.rowCount(0), narrowWords);
    EXPECT_LT(view.rowCount(1), narrowWord);

    view.resize(300, 200);
    EXPECT_EQ(view.rowCount(0), narrowWords);
    EXPECT_EQ(view.rowCount(1), narrowWord);
    EXPECT_EQ(view.lineCount(), 2u);
}

TEST_F(LogViewTest, FontChangeRewrapsLongLines) {
    showLog(view, logOf({kLongWords}));
    const int rows = view.rowCount(0);

    view.setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
    EXPECT_GT(view.rowCount(0), rows);
}

TEST_F(LogViewTest, SelectAllAndCopyPutTheJoinedLinesOnTheClipboard) {
    showLog(view, logOf({"first \x80", "", "third"}));
    // With nothing selected, copy must leave the clipboard alone, which an empty clipboard could
    // not show.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    view.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    view.selectAll();
    view.copy();
    EXPECT_EQ(view.selectedText(), QStringLiteral("first €\n\nthird"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("first €\n\nthird"));
}

TEST_F(LogViewTest, CtrlAAndCtrlCCopyEverything) {
    showLog(view, logOf({"one", "two"}));
    QGuiApplication::clipboard()->clear();

    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);

    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("one\ntwo"));
}

// Keys pressed in order from the start of the text, and what is selected after the last one; an
// empty string means no selection.
struct KeyCase {
    const char* name;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    const char* selected;
};

// The fixture already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would add a second Test base.
class LogViewKeySelectionTest : public LogViewTest,
                                public ::testing::WithParamInterface<KeyCase> {};

TEST_P(LogViewKeySelectionTest, SelectsWithShiftedCursorKeys) {
    showLog(view, logOf({"alpha beta", "gamma", "delta"}));
    for (const auto& [k, modifiers] : GetParam().keys) {
        key(k, modifiers);
    }
    EXPECT_EQ(view.selectedText(), QString::fromUtf8(GetParam().selected));
}

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ShiftModifier | Qt::ControlModifier;

// In the joined text "gamma" starts at 11 and "delta" at 17. Two Downs lead to 17, and a shifted
// Up goes back to 11, which selects "gamma\n". End leads to 10, behind "alpha beta", so the first
// shifted Right takes the break and the second the "g". The view is taller than three lines, so a
// page down goes on to the end of "delta" rather than stopping at its start.
INSTANTIATE_TEST_SUITE_P(
    Keys, LogViewKeySelectionTest,
    ::testing::Values(
        KeyCase{"ShiftDownSelectsOneLine", {{Qt::Key_Down, kShift}}, "alpha beta\n"},
        KeyCase{"ShiftDownTwiceSelectsTwoLines",
                {{Qt::Key_Down, kShift}, {Qt::Key_Down, kShift}},
                "alpha beta\ngamma\n"},
        KeyCase{"ShiftUpSelectsBackToTheLineAbove",
                {{Qt::Key_Down, kNone}, {Qt::Key_Down, kNone}, {Qt::Key_Up, kShift}},
                "gamma\n"},
        KeyCase{"ShiftRightSelectsCharacters",
                {{Qt::Key_Right, kShift}, {Qt::Key_Right, kShift}},
                "al"},
        KeyCase{"ShiftRightAtTheEndOfALineTakesTheBreak",
                {{Qt::Key_End, kNone}, {Qt::Key_Right, kShift}, {Qt::Key_Right, kShift}},
                "\ng"},
        KeyCase{"ShiftEndSelectsToTheEndOfTheLine",
                {{Qt::Key_Right, kNone}, {Qt::Key_End, kShift}},
                "lpha beta"},
        KeyCase{"ShiftHomeSelectsToTheStartOfTheLine",
                {{Qt::Key_Down, kNone}, {Qt::Key_End, kNone}, {Qt::Key_Home, kShift}},
                "gamma"},
        KeyCase{"CtrlShiftEndSelectsToTheEndOfTheLog",
                {{Qt::Key_Down, kNone}, {Qt::Key_End, kCtrlShift}},
                "gamma\ndelta"},
        KeyCase{"ShiftPageDownSelectsToTheEndWhenThePageIsLonger",
                {{Qt::Key_PageDown, kShift}},
                "alpha beta\ngamma\ndelta"},
        KeyCase{"CtrlShiftRightSelectsAWord", {{Qt::Key_Right, kCtrlShift}}, "alpha "},
        KeyCase{"AMoveWithoutShiftDropsTheSelection",
                {{Qt::Key_Down, kShift}, {Qt::Key_Down, kNone}},
                ""}),
    CaseName());

TEST_F(LogViewTest, DownMovesOneDisplayRowWithinAWrappedLine) {
    showLog(view, logOf({kLongWord, "after"}));
    // With more than two rows, one row down is still inside the long line.
    ASSERT_GT(view.rowCount(0), 2);

    key(Qt::Key_Down, Qt::ShiftModifier);
    const QString oneRow = view.selectedText();
    EXPECT_FALSE(oneRow.isEmpty());
    EXPECT_LT(oneRow.size(), static_cast<qsizetype>(kLongWord.size()));
    // Nothing but x means that no break was taken, so the cursor stayed within the line.
    EXPECT_EQ(oneRow, QString(oneRow.size(), u'x'));
}

class LogViewScrollTest : public LogViewTest {
  protected:
    // These lines are short enough for one row each, so topLine() counts rows as well as lines
    // here.
    LogViewScrollTest() { showLog(view, numberedLog(kLines)); }

    // The rows that fit on screen, found as the top line of the log scrolled to its end.
    std::size_t rowsOnScreen() {
        key(Qt::Key_End, Qt::ControlModifier);
        const std::size_t rows = kLines - view.topLine();
        key(Qt::Key_Home, Qt::ControlModifier);
        return rows;
    }

    static constexpr std::size_t kLines = 100;
};

TEST_F(LogViewScrollTest, WheelScrollsThreeRowsPerNotchAndStopsAtBothEnds) {
    wheel({0, -120});
    EXPECT_EQ(view.topLine(), 3u);
    // Half a notch is one and a half rows. The view must keep the remainder, so that two halves
    // make three rows: 3 + 3 = 6.
    wheel({0, -60});
    wheel({0, -60});
    EXPECT_EQ(view.topLine(), 6u);
    wheel({0, 120});
    EXPECT_EQ(view.topLine(), 3u);

    wheel({0, 120 * 10});
    EXPECT_EQ(view.topLine(), 0u);

    const std::size_t rows = rowsOnScreen();
    ASSERT_GT(rows, 3u);
    // A hundred notches would be 300 rows in a log of 100; the view stops with the last line at
    // the bottom.
    wheel({0, -120 * 100});
    EXPECT_EQ(view.topLine(), kLines - rows);
}

TEST_F(LogViewScrollTest, WheelWithPixelDeltaScrollsByWholeRows) {
    const int row = QFontMetrics(view.font()).lineSpacing();
    // Pixels take precedence over the angle: the notch alone would scroll three rows, the pixels
    // ask for two.
    wheel({0, -120}, {0, -2 * row});
    EXPECT_EQ(view.topLine(), 2u);
    // Neither part is a whole row, but together they are exactly one, also for an odd height: 15
    // pixels split into 7 and 8. By their angles the two would have made three rows.
    wheel({0, -60}, {0, -row / 2});
    wheel({0, -60}, {0, -(row - row / 2)});
    EXPECT_EQ(view.topLine(), 3u);
}

TEST_F(LogViewScrollTest, PageDownMovesTheTopLineByAPageAndStopsAtTheEnd) {
    const std::size_t rows = rowsOnScreen();

    // A page is the full number of rows on screen, with no row of the old page kept.
    key(Qt::Key_PageDown);
    EXPECT_EQ(view.topLine(), rows);
    key(Qt::Key_PageUp);
    EXPECT_EQ(view.topLine(), 0u);

    // Twenty pages are enough to reach the end of 100 lines as long as at least five rows fit.
    for (int i = 0; i < 20; ++i) {
        key(Qt::Key_PageDown);
    }
    EXPECT_EQ(view.topLine(), kLines - rows);
}

TEST_F(LogViewScrollTest, CursorKeysScrollOnlyWhenTheCursorLeavesTheScreen) {
    const std::size_t rows = rowsOnScreen();
    // The cursor starts on the first row, so rows - 1 steps bring it to the last one on screen
    // without scrolling. The next step scrolls by one.
    for (std::size_t i = 0; i + 1 < rows; ++i) {
        key(Qt::Key_Down);
    }
    EXPECT_EQ(view.topLine(), 0u);
    key(Qt::Key_Down);
    EXPECT_EQ(view.topLine(), 1u);

    // With Ctrl the view scrolls by a row.
    key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(view.topLine(), 2u);
}

TEST_F(LogViewScrollTest, SelectAllLeavesTheViewWhereItIs) {
    wheel({0, -120});
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.topLine(), 3u);
    EXPECT_TRUE(view.selectedText().endsWith(QStringLiteral("line 99")));
}

TEST_F(LogViewScrollTest, SetLinesStartsAtTheTopWithNothingSelected) {
    // Moves the top, the cursor and the selection away from the start, so that setting new lines
    // has all three to reset.
    key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_GT(view.topLine(), 0u);

    showLog(view, numberedLog(50));

    EXPECT_EQ(view.topLine(), 0u);
    EXPECT_EQ(view.topRow(), 0);
    EXPECT_EQ(view.selectedText(), QString());
    // Selecting the first line shows that the cursor, too, went back to the start.
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), QStringLiteral("line 0\n"));
}

// A view over two logs that grow while shown, as the live log grows them.
class LogViewLiveTest : public LogViewTest {
  protected:
    LogViewLiveTest() {
        for (std::size_t i = 0; i < kPartLines; ++i) {
            first->appendNotice("first " + std::to_string(i));
            second->appendNotice("second " + std::to_string(i));
        }
        sequence->assign({first, second});
        view.setLines(sequence);
    }

    // Appends count lines to log and tells the view, as the window does.
    void grow(const std::shared_ptr<ShopLog>& log, int count) {
        // Must match the order in which the logs were assigned to the sequence.
        const std::size_t part = log == first ? 0 : 1;
        // Both sizes are taken before appending, because the new text goes in where the log ended
        // until then.
        const std::size_t lines = log->lineCount();
        const std::size_t bytes = log->bytes().size();
        for (int i = 0; i < count; ++i) {
            log->appendNotice("new " + std::to_string(i));
        }
        // The sequence must know the new sizes before the view is told and reads from it.
        sequence->recount();
        view.linesChanged({.firstLine = sequence->firstLineOf(part) + lines,
                           .removedLines = 0,
                           .insertedLines = static_cast<std::size_t>(count),
                           .firstByte = sequence->firstByteOf(part) + bytes,
                           .removedBytes = 0,
                           .insertedBytes = log->bytes().size() - bytes});
    }

    // The first line on screen.
    QString topText() const { return view.lineText(view.topLine()); }

    std::shared_ptr<ShopLog> first = std::make_shared<ShopLog>();
    std::shared_ptr<ShopLog> second = std::make_shared<ShopLog>();
    std::shared_ptr<shoplog::LogSequence> sequence = std::make_shared<shoplog::LogSequence>();

    // The lines of each log at the start, and of both.
    static constexpr std::size_t kPartLines = 50;
    static constexpr std::size_t kLines = 2 * kPartLines;
};

TEST_F(LogViewLiveTest, AppendedLinesLeaveTheViewWhereTheUserLeftIt) {
    wheel({0, -120 * 5});
    const QString top = topText();
    ASSERT_EQ(top, QStringLiteral("first 15"));
    grow(second, 30);
    EXPECT_EQ(topText(), top);
    EXPECT_FALSE(view.showsEnd());
    EXPECT_EQ(view.lineCount(), kLines + 30);
    EXPECT_EQ(view.lineText(kLines + 29), QStringLiteral("new 29"));
}

TEST_F(LogViewLiveTest, LinesAddedAboveTheTopKeepTheSameLinesOnScreenAndTheSelection) {
    wheel({0, -120 * 20});
    ASSERT_EQ(topText(), QStringLiteral("second 10"));
    const auto at = static_cast<int>(view.text().indexOf(QStringLiteral("second 11")));
    // "second 11" is 9 characters long; the first argument is the index of the selection, not an
    // offset.
    accessible()->textInterface()->setSelection(0, at, at + 9);
    const QString selected = view.selectedText();
    ASSERT_EQ(selected, QStringLiteral("second 11"));
    grow(first, 7);
    EXPECT_EQ(topText(), QStringLiteral("second 10"));
    EXPECT_EQ(view.selectedText(), selected);
}

TEST_F(LogViewLiveTest, ViewAtItsEndFollowsTheEndAsTailDoes) {
    key(Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(view.showsEnd());
    // Found from the top line while the view is at its end, so the view need not be moved.
    const std::size_t rows = kLines - view.topLine();
    grow(second, 40);
    EXPECT_TRUE(view.showsEnd());
    EXPECT_EQ(view.topLine(), kLines + 40 - rows);
    EXPECT_EQ(view.lineText(view.topLine() + rows - 1), QStringLiteral("new 39"));

    // Scrolled up a little, it stays there.
    wheel({0, 120});
    EXPECT_FALSE(view.showsEnd());
    const QString top = topText();
    grow(second, 5);
    EXPECT_EQ(topText(), top);
}

TEST_F(LogViewLiveTest, ReplacedLastLineShowsItsNewText) {
    key(Qt::Key_End, Qt::ControlModifier);
    const std::size_t lines = second->lineCount();
    // Taken before the unfinished line is added, so that rolling back removes that line alone.
    const ShopLog::Mark before = second->mark();
    second->appendNotice("half");
    grow(second, 0);
    ASSERT_EQ(view.lineText(kLines), QStringLiteral("half"));
    // Must be read before the rollback, while the unfinished line still exists. The line count was
    // taken before it was added, so it is that line's index within second.
    const std::size_t start = sequence->firstByteOf(1) + second->lineStart(lines);
    second->rollBack(before);
    second->appendNotice("half written");
    sequence->recount();
    // One line replaces one: "half" with its break is 5 bytes, "half written" with its break 13.
    view.linesChanged({.firstLine = kLines,
                       .removedLines = 1,
                       .insertedLines = 1,
                       .firstByte = start,
                       .removedBytes = 5,
                       .insertedBytes = 13});
    EXPECT_EQ(view.lineCount(), kLines + 1);
    EXPECT_EQ(view.lineText(kLines), QStringLiteral("half written"));
    EXPECT_TRUE(view.text().endsWith(QStringLiteral("second 49\nhalf written")));
    EXPECT_TRUE(view.showsEnd());
}

TEST_F(LogViewTest, ScrolledToTheEndTheLastRowOfAWrappedLineIsAtTheBottom) {
    auto log = std::make_shared<ShopLog>();
    for (int i = 0; i < 30; ++i) {
        log->appendNotice("line " + std::to_string(i));
    }
    log->appendNotice(kLongWord);
    showLog(view, log);

    key(Qt::Key_End, Qt::ControlModifier);

    const int row = QFontMetrics(view.font()).lineSpacing();
    // The last character is one before the text's size. Its rectangle is in screen coordinates and
    // is mapped to the view below.
    const QRect last =
        accessible()->textInterface()->characterRect(static_cast<int>(view.text().size()) - 1);
    ASSERT_TRUE(last.isValid());
    const QRect lastInView(view.mapFromGlobal(last.topLeft()), last.size());
    // No room for another row below it, allowing for the few pixels the text keeps from the frame.
    EXPECT_LE(lastInView.bottom(), view.contentsRect().bottom());
    EXPECT_GT(lastInView.bottom() + row + 4, view.contentsRect().bottom());
    EXPECT_GT(view.topLine(), 0u);

    // The end stays put: nothing more to scroll to.
    const std::size_t topLine = view.topLine();
    // Within a wrapped line the top line alone would not show a scroll, so the row within it is
    // compared too.
    const int topRow = view.topRow();
    wheel({0, -120});
    key(Qt::Key_PageDown);
    EXPECT_EQ(view.topLine(), topLine);
    EXPECT_EQ(view.topRow(), topRow);
}

// A view over a line of 4 MiB without a space, as a log the game wrote without breaks would
// give, after a short line; the long line may grow as the live log grows it.
class LogViewHugeLineTest : public LogViewTest {
  protected:
    LogViewHugeLineTest() {
        log->appendNotice("before");
        // Lies between the two lines, so rolling back to it takes away the long line and keeps
        // "before".
        beforeHuge = log->mark();
        log->appendNotice(std::string(kHuge, 'x'));
        sequence->assign({log});
        view.setLines(sequence);
    }

    // Makes the long line count bytes of 'x' and tells the view, as the live log replaces a
    // line still being written.
    void growHugeLine(std::size_t count) {
        // The bytes behind "before\n" are the long line with its break: 4,194,305 at the start.
        const std::size_t before = log->bytes().size() - kStart;
        log->rollBack(beforeHuge);
        log->appendNotice(std::string(count, 'x'));
        sequence->recount();
        // The whole line is reported as replaced, though only its end differs. The added 1 is its
        // break.
        view.linesChanged({.firstLine = 1,
                           .removedLines = 1,
                           .insertedLines = 1,
                           .firstByte = kStart,
                           .removedBytes = before,
                           .insertedBytes = count + 1});
    }

    // The offset of the character at the top left of the text, as a screen reader finds it.
    int offsetAtTopLeft() {
        // A few pixels in from the corner, so that the point falls on the first row of text rather
        // than on the frame.
        return accessible()->textInterface()->offsetAtPoint(view.mapToGlobal(QPoint(6, 4)));
    }

    static constexpr std::size_t kHuge = 4 * 1024 * 1024;
    // Where the long line starts: after "before\n".
    static constexpr std::size_t kStart = 7;
    std::shared_ptr<ShopLog> log = std::make_shared<ShopLog>();
    std::shared_ptr<shoplog::LogSequence> sequence = std::make_shared<shoplog::LogSequence>();
    ShopLog::Mark beforeHuge;
};

TEST_F(LogViewHugeLineTest, ShowsItAsOneLineAndScrollsToItsEndAndBack) {
    EXPECT_EQ(view.lineCount(), 2u);
    EXPECT_EQ(view.lineText(1).size(), static_cast<qsizetype>(kHuge));
    EXPECT_EQ(offsetAtTopLeft(), 0);

    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(view.showsEnd());
    EXPECT_EQ(view.topLine(), 1u);
    // The long line starts at offset 7, so its last character is at 7 + 4,194,304 - 1 = 4,194,310.
    const QRect last =
        accessible()->textInterface()->characterRect(static_cast<int>(kStart + kHuge - 1));
    ASSERT_TRUE(last.isValid());
    EXPECT_LE(view.mapFromGlobal(last.bottomLeft()).y(), view.contentsRect().bottom());
    const int endTop = offsetAtTopLeft();
    // Fewer than 4096 characters fit on this small screen, so the top must be that close to the
    // end.
    EXPECT_GT(endTop, static_cast<int>(kHuge - 4096));

    key(Qt::Key_PageUp);
    key(Qt::Key_PageUp);
    EXPECT_FALSE(view.showsEnd());
    EXPECT_LT(offsetAtTopLeft(), endTop);
    // Far more rows than the two pages gone up. Ending at the same offset shows that the rows
    // break at the same places however the end is reached.
    wheel({0, -120 * 100});
    EXPECT_TRUE(view.showsEnd());
    EXPECT_EQ(offsetAtTopLeft(), endTop);

    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(view.topLine(), 0u);
    EXPECT_EQ(view.topRow(), 0);
}

TEST_F(LogViewHugeLineTest, SelectAllCopiesItWholeAndADoubleClickSelectsItsRun) {
    QGuiApplication::clipboard()->clear();
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied.size(), static_cast<qsizetype>(kStart + kHuge));
    // Compared inside EXPECT_TRUE, so that a mismatch does not print two texts of 4 MiB.
    EXPECT_TRUE(copied == QStringLiteral("before\n") + QString(kHuge, u'x'));

    key(Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End has brought the end on screen, which pointAt needs. The run has no space, so the
    // word is the whole line, without "before".
    mouse(QEvent::MouseButtonDblClick, pointAt(static_cast<int>(kStart + kHuge - 10)));
    EXPECT_EQ(view.selectedText().size(), static_cast<qsizetype>(kHuge));
}

TEST_F(LogViewHugeLineTest, DownMovesOneRowAtATimeAcrossThePiecesItIsLaidOutIn) {
    accessible()->textInterface()->setCursorPosition(static_cast<int>(kStart));
    qsizetype selected = 0;
    // Far past the first pieces of a few thousand characters, at a few dozen a row.
    for (int row = 0; row < 400; ++row) {
        key(Qt::Key_Down, Qt::ShiftModifier);
        // Each step must add at least one character and fewer than 100. A row skipped or repeated
        // where two pieces meet would show as a step of the wrong size.
        const qsizetype now = view.selectedText().size();
        ASSERT_GT(now, selected) << row;
        ASSERT_LT(now - selected, 100) << row;
        selected = now;
    }
    EXPECT_EQ(view.selectedText(), QString(selected, u'x'));
    // Makes sure that the 400 rows crossed several pieces: 12,288 characters take about 31 a row.
    EXPECT_GT(selected, 3 * 4096);
    EXPECT_EQ(view.topLine(), 1u);

    for (int row = 0; row < 400; ++row) {
        // As many steps up must end exactly where the selection began and so leave it empty; rows
        // broken differently on the way back would leave a remainder.
        key(Qt::Key_Up, Qt::ShiftModifier);
    }
    EXPECT_EQ(view.selectedText(), QString());
}

TEST_F(LogViewHugeLineTest, GrowingItKeepsTheViewAtItsEndOrWhereTheUserLeftIt) {
    key(Qt::Key_End, Qt::ControlModifier);
    growHugeLine(kHuge + 1000);
    EXPECT_TRUE(view.showsEnd());
    EXPECT_EQ(view.lineText(1).size(), static_cast<qsizetype>(kHuge + 1000));
    // The new last character, at kStart + (kHuge + 1000) - 1, must have a place on screen.
    EXPECT_TRUE(accessible()
                    ->textInterface()
                    ->characterRect(static_cast<int>(kStart + kHuge + 999))
                    .isValid());

    wheel({0, 120 * 10});
    ASSERT_FALSE(view.showsEnd());
    const int top = offsetAtTopLeft();
    // The text is added behind what is on screen, so the same character must stay at the top left
    // although the line is reported as replaced whole.
    growHugeLine(kHuge + 2000);
    EXPECT_FALSE(view.showsEnd());
    EXPECT_EQ(offsetAtTopLeft(), top);
    EXPECT_EQ(view.topLine(), 1u);
}

TEST_F(LogViewTest, MouseDragShiftClickAndDoubleClickSelect) {
    showLog(view, logOf({"alpha beta", "gamma", "delta"}));
    // Offset 0 is the first letter, 15 the last "a" of "gamma", and 7 the "e" of "beta".
    const QPoint alpha = pointAt(0);
    const QPoint gammaEnd = pointAt(15);
    const QPoint beta = pointAt(7);

    // Left of the text counts as the start of the line, and right of it, below, as its end, so the
    // break after "gamma" is not taken.
    mouse(QEvent::MouseButtonPress, alpha - QPoint(20, 0));
    mouse(QEvent::MouseMove, gammaEnd + QPoint(50, 0));
    mouse(QEvent::MouseButtonRelease, gammaEnd + QPoint(50, 0));
    EXPECT_EQ(view.selectedText(), QStringLiteral("alpha beta\ngamma"));

    // A click with Shift moves the end of the selection and keeps its start. The start of "delta"
    // is one break further on.
    const QPoint deltaStart = pointAt(17) - QPoint(20, 0);
    mouse(QEvent::MouseButtonPress, deltaStart, Qt::ShiftModifier);
    mouse(QEvent::MouseButtonRelease, deltaStart, Qt::ShiftModifier);
    EXPECT_EQ(view.selectedText(), QStringLiteral("alpha beta\ngamma\n"));

    mouse(QEvent::MouseButtonDblClick, beta);
    EXPECT_EQ(view.selectedText(), QStringLiteral("beta"));
}

TEST_F(LogViewTest, DraggingBelowTheViewScrollsAndExtendsTheSelection) {
    showLog(view, numberedLog(100));
    mouse(QEvent::MouseButtonPress, pointAt(0) - QPoint(20, 0));
    // A single move below the view must scroll by itself, as the checks follow without waiting.
    mouse(QEvent::MouseMove, QPoint(10, view.height() + 40));

    EXPECT_GT(view.topLine(), 0u);
    EXPECT_TRUE(view.selectedText().startsWith(QStringLiteral("line 0\nline 1\n")));
    mouse(QEvent::MouseButtonRelease, QPoint(10, view.height() + 40));
}

TEST_F(LogViewTest, ScreenReadersSeeAReadOnlyMultiLineText) {
    // Offsets: "Sold 5" takes 0 to 5 and its break 6, the empty line is just its break at 7, and
    // the last line runs from 8 to 20, which makes 21 characters.
    showLog(view, logOf({"Sold 5", "", "f\xFCr 7 Credits"}));
    QAccessibleInterface* iface = accessible();
    ASSERT_NE(iface, nullptr);

    EXPECT_EQ(iface->role(), QAccessible::EditableText);
    EXPECT_TRUE(iface->state().readOnly);
    EXPECT_TRUE(iface->state().multiLine);
    EXPECT_FALSE(iface->state().editable);
    EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("Sold 5\n\nfür 7 Credits"));

    QAccessibleTextInterface* text = iface->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 21);
    EXPECT_EQ(text->text(8, 11), QStringLiteral("für"));
    EXPECT_EQ(text->selectionCount(), 0);
    EXPECT_EQ(text->cursorPosition(), 0);

    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(text->cursorPosition(), 7);
    int start = -1;
    int end = -1;
    ASSERT_EQ(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 7);

    text->setSelection(0, 8, 11);
    EXPECT_EQ(view.selectedText(), QStringLiteral("für"));
    // Setting the cursor drops the selection.
    text->setCursorPosition(2);
    EXPECT_EQ(view.selectedText(), QString());
    EXPECT_EQ(text->cursorPosition(), 2);
}

TEST_F(LogViewTest, ScreenReadersReadByLineWordAndCharacter) {
    showLog(view, logOf({"Sold 5", "", "f\xFCr 7 Credits"}));
    QAccessibleTextInterface* text = accessible()->textInterface();
    // A question to the interface and its answer: the text found and its range, where end is one
    // past the last character.
    struct Case {
        int offset;
        QAccessible::TextBoundaryType boundary;
        const char* at;
        int start;
        int end;
    };
    // A line includes its break, so "Sold 5\n" spans 0 to 7; the last has none. Offset 21, one
    // past the text, still belongs to the last line. A word leaves out the space around it.
    const Case cases[] = {
        {2, QAccessible::LineBoundary, "Sold 5\n", 0, 7},
        {7, QAccessible::LineBoundary, "\n", 7, 8},
        {20, QAccessible::LineBoundary, "für 7 Credits", 8, 21},
        {21, QAccessible::LineBoundary, "für 7 Credits", 8, 21},
        {10, QAccessible::ParagraphBoundary, "für 7 Credits", 8, 21},
        {14, QAccessible::WordBoundary, "Credits", 14, 21},
        {1, QAccessible::WordBoundary, "Sold", 0, 4},
        {9, QAccessible::CharBoundary, "ü", 9, 10},
        {3, QAccessible::NoBoundary, "Sold 5\n\nfür 7 Credits", 0, 21},
    };
    for (const Case& c : cases) {
        int start = -1;
        int end = -1;
        EXPECT_EQ(text->textAtOffset(c.offset, c.boundary, &start, &end), QString::fromUtf8(c.at))
            << c.offset << " " << c.boundary;
        EXPECT_EQ(start, c.start) << c.offset << " " << c.boundary;
        EXPECT_EQ(end, c.end) << c.offset << " " << c.boundary;
    }

    int start = -1;
    int end = -1;
    // The line after offset 2 and the line before offset 10 are both the empty one, which is just
    // its break.
    EXPECT_EQ(text->textAfterOffset(2, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("\n"));
    EXPECT_EQ(text->textBeforeOffset(10, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("\n"));
    // The first line has none before it: the text is empty and start is -1.
    EXPECT_EQ(text->textBeforeOffset(3, QAccessible::LineBoundary, &start, &end), QString());
    EXPECT_EQ(start, -1);
}

}  // namespace
}  // namespace quorvane::testing
