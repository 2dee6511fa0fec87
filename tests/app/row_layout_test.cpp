/*
 * Checks how log text is cut into pieces and rows, and where positions go when lines change.
 * Tables of cases cover the free functions offsetAfter and lineAfter and the cutting of one line
 * by LinePieces. RowLayout is then tested through a fixture that fills a log, hands it over as a
 * sequence and steps through the resulting rows. Offsets run through the whole text, with one
 * character for the line break between lines. Where rows depend on the font, the tests compare
 * counts with each other instead of naming them.
 */
#include "app/row_layout.h"

#include <gtest/gtest.h>

#include <QFont>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "shoplog/log_sequence.h"
#include "shoplog/shop_log.h"
#include "tests/support/case_name.h"

namespace quorvane::testing {
namespace {

using app::RowLayout;
using app::RowPos;
using shoplog::LinesChange;
using shoplog::ShopLog;

// The lines "ab", "cdef", "g" (text "ab\ncdef\ng"), whose line "cdef" became "XY\nZ".
constexpr LinesChange kReplaced{.firstLine = 1,
                                .removedLines = 1,
                                .insertedLines = 2,
                                .firstByte = 3,
                                .removedBytes = 5,
                                .insertedBytes = 5};
// Two lines appended after "ab", "cdef", "g": 10 bytes became 16.
constexpr LinesChange kAppended{.firstLine = 3,
                                .removedLines = 0,
                                .insertedLines = 2,
                                .firstByte = 10,
                                .removedBytes = 0,
                                .insertedBytes = 6};
// The line "cdef" removed.
constexpr LinesChange kRemoved{.firstLine = 1,
                               .removedLines = 1,
                               .insertedLines = 0,
                               .firstByte = 3,
                               .removedBytes = 5,
                               .insertedBytes = 0};

// Used by two tests: before and after are byte offsets in OffsetAfterTest and line numbers in
// LineAfterTest.
struct RemapCase {
    const char* name;
    LinesChange change;
    std::size_t before;
    std::size_t after;
    friend void PrintTo(const RemapCase& c, std::ostream* out) { *out << c.name; }
};

class OffsetAfterTest : public ::testing::TestWithParam<RemapCase> {};

TEST_P(OffsetAfterTest, MovesOffsetsWithTheTextAroundTheChange) {
    EXPECT_EQ(app::offsetAfter(GetParam().change, GetParam().before), GetParam().after);
}

// In "ab\ncdef\ng" the replaced bytes are 3 to 7, the line break included, so offset 5 falls back
// to 3 and offset 8 becomes 8 - 5 + 5 = 8. With nine inserted bytes instead of five, offset 9
// becomes 9 - 5 + 9 = 13. At offset 10 of the appended lines nothing is removed, so the point is
// both start and end of the change; there the start wins and the offset stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, OffsetAfterTest,
    ::testing::Values(RemapCase{"BeforeTheChangeStays", kReplaced, 1, 1},
                      RemapCase{"AtTheStartOfTheChangeStays", kReplaced, 3, 3},
                      RemapCase{"InsideTheReplacedBytesGoesToTheirStart", kReplaced, 5, 3},
                      RemapCase{"AtTheEndOfTheReplacedBytesMovesWithThem", kReplaced, 8, 8},
                      RemapCase{"PastAReplacementOfOtherLengthMovesByTheDifference",
                                {.firstLine = 1,
                                 .removedLines = 1,
                                 .insertedLines = 1,
                                 .firstByte = 3,
                                 .removedBytes = 5,
                                 .insertedBytes = 9},
                                9,
                                13},
                      RemapCase{"AtAnInsertionPointStaysBeforeTheInsertedText", kAppended, 10, 10},
                      RemapCase{"PastRemovedBytesMovesBack", kRemoved, 9, 4},
                      RemapCase{"InsideRemovedBytesGoesToWhereTheyWere", kRemoved, 4, 3}),
    CaseName());

class LineAfterTest : public ::testing::TestWithParam<RemapCase> {};

TEST_P(LineAfterTest, MovesLinesWithTheLinesAroundTheChange) {
    EXPECT_EQ(app::lineAfter(GetParam().change, GetParam().before), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineAfterTest,
    ::testing::Values(RemapCase{"BeforeTheChangeStays", kReplaced, 0, 0},
                      RemapCase{"AReplacedLineBecomesTheFirstInItsPlace", kReplaced, 1, 1},
                      RemapCase{"PastTheReplacedLinesMovesByTheDifference", kReplaced, 2, 3},
                      RemapCase{"AtAnInsertionPointMovesBelowTheInsertedLines", kAppended, 3, 5},
                      RemapCase{"ARemovedLineBecomesTheOneAfterIt", kRemoved, 1, 1},
                      RemapCase{"PastRemovedLinesMovesBack", kRemoved, 2, 1}),
    CaseName());

struct PiecesCase {
    const char* name;
    std::string line;
    // Where each piece after the first starts.
    std::vector<std::size_t> starts;
    friend void PrintTo(const PiecesCase& c, std::ostream* out) { *out << c.name; }
};

constexpr std::size_t kPiece = app::LinePieces::kLength;

// A line of n 'x' with spaces at the given places.
std::string xsWithSpacesAt(std::size_t n, std::initializer_list<std::size_t> spaces) {
    std::string line(n, 'x');
    for (const std::size_t at : spaces) {
        line[at] = ' ';
    }
    return line;
}

class LinePiecesTest : public ::testing::TestWithParam<PiecesCase> {};

TEST_P(LinePiecesTest, CutsLongLinesAfterASpaceNearTheLimitOrAtIt) {
    const app::LinePieces pieces{GetParam().line};
    const std::vector<std::size_t>& starts = GetParam().starts;
    // Has to stop the test on a mismatch, as the loop below reads starts[k - 1] for each piece
    // after the first.
    ASSERT_EQ(pieces.count(), starts.size() + 1);
    EXPECT_EQ(pieces.start(0), 0u);
    EXPECT_EQ(pieces.end(pieces.count() - 1), GetParam().line.size());
    for (std::size_t k = 1; k < pieces.count(); ++k) {
        EXPECT_EQ(pieces.start(k), starts[k - 1]) << k;
        EXPECT_EQ(pieces.end(k - 1), starts[k - 1]) << k;
        // A piece's end is the next one's start.
        EXPECT_EQ(pieces.holding(starts[k - 1]), k) << k;
        EXPECT_EQ(pieces.holding(starts[k - 1] - 1), k - 1) << k;
    }
    EXPECT_EQ(pieces.holding(0), 0u);
    EXPECT_EQ(pieces.holding(GetParam().line.size()), pieces.count() - 1);
}

// Of the spaces at kPiece - 100 and kPiece - 30 the later one decides, and the cut falls after it,
// at kPiece - 29, which leaves 39 characters for the second piece. A space at kPiece itself lies
// past the limit and starts the second piece. Without spaces 2 * kPiece + 1 characters give three
// pieces, the last of one character.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinePiecesTest,
    ::testing::Values(
        PiecesCase{"AnEmptyLineIsOnePiece", "", {}},
        PiecesCase{"ALineOfTheLimitIsOnePiece", std::string(kPiece, 'x'), {}},
        PiecesCase{"WithoutSpacesALineIsCutAtTheLimit",
                   std::string(2 * kPiece + 1, 'x'),
                   {kPiece, 2 * kPiece}},
        PiecesCase{"ASpaceShortlyBeforeTheLimitEndsThePiece",
                   xsWithSpacesAt(kPiece + 10, {kPiece - 100, kPiece - 30}),
                   {kPiece - 29}},
        PiecesCase{"ASpaceRightBeforeTheLimitCutsAtIt",
                   xsWithSpacesAt(kPiece + 1, {kPiece - 1}),
                   {kPiece}},
        PiecesCase{"ASpaceFarBeforeTheLimitIsNotLookedFor",
                   xsWithSpacesAt(kPiece + 1, {kPiece - app::LinePieces::kSpaceWindow - 1}),
                   {kPiece}},
        PiecesCase{
            "ASpaceAfterTheLimitIsNotLookedFor", xsWithSpacesAt(kPiece + 9, {kPiece}), {kPiece}}),
    CaseName());

// A layout of the lines of one log, in a fixed font at a fixed width, laid out without a view.
class RowLayoutTest : public ::testing::Test {
  protected:
    // The narrow width makes kWords wrap into several rows, which the tests rely on.
    RowLayoutTest() { layout.setFormat(QFont(QStringLiteral("DejaVu Sans"), 10), nullptr, 200); }

    void show(const std::vector<std::string>& lines) {
        auto log = std::make_shared<ShopLog>();
        for (const std::string& line : lines) {
            log->appendNotice(line);
        }
        // Kept as a member so that a test can change the lines of the sequence the layout already
        // has, and then report the change.
        sequence =
            std::make_shared<shoplog::LogSequence>(std::vector<shoplog::LogSequence::Part>{log});
        layout.setLines(sequence);
    }

    // Every row from the first to the last, as moved() steps through them.
    std::vector<RowPos> allRows() const {
        // done tells how many rows moved() really went: 1 while there is a next row, 0 at the last
        // one, which ends the loop without storing that row twice.
        std::vector<RowPos> rows{RowPos{}};
        for (long done = 1; done == 1;) {
            const RowPos next = layout.moved(rows.back(), 1, &done);
            if (done == 1) {
                rows.push_back(next);
            }
        }
        return rows;
    }

    RowLayout layout;
    std::shared_ptr<shoplog::LogSequence> sequence;
};

const std::string kWords =
    "Ein Kunde hat bei Ihnen Nano Crystal (Combined Sharpshooter's Bracer) gekauft und 1.500.000 "
    "Credits bezahlt";

TEST_F(RowLayoutTest, RowsCoverEachLineInOrderAndEveryOffsetMapsToTheRowHoldingIt) {
    // The long line is laid out in three pieces, the last shorter than a row.
    const std::size_t length = 2 * app::LinePieces::kLength + 5;
    show({"Sold 5", kWords, std::string(100, 'x'), "", std::string(length, 'x'), "last"});
    const std::vector<RowPos> rows = allRows();
    // Without wrapping there would be eight rows, three for the pieces of the long line and five
    // for the other lines.
    ASSERT_GT(rows.size(), 9u);
    EXPECT_EQ(layout.lastRow().line, 5u);
    EXPECT_EQ(layout.rowOf(layout.lineStart(4) + length).piece, 2u);
    EXPECT_EQ(rows.back(), layout.lastRow());

    // Walks through the text in step with the rows: "Sold 5" takes offsets 0 to 5, offset 6 is its
    // end, and the next line starts at 7. The empty line has no characters, but its one offset
    // still maps to its row.
    std::size_t offset = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowPos row = rows[i];
        EXPECT_EQ(layout.rowStart(row), offset) << i;
        const bool last = i + 1 == rows.size() || rows[i + 1].line != row.line;
        EXPECT_EQ(layout.isLastRowOfLine(row), last) << i;
        EXPECT_EQ(last, layout.rowInLine(row) + 1 == layout.rowCount(row.line)) << i;
        for (; offset < layout.rowEnd(row); ++offset) {
            EXPECT_EQ(layout.rowOf(offset), row) << offset;
        }
        // The end of a wrapped row is the start of the next; a line's end is its last row's.
        if (last) {
            EXPECT_EQ(layout.rowOf(offset), row) << offset;
            EXPECT_EQ(layout.rowCursorEnd(row), offset);
            ++offset;
        } else {
            // The offset at the row's end already belongs to the next row, so the cursor stops one
            // character earlier to stay in this one.
            EXPECT_EQ(layout.rowCursorEnd(row), offset - 1);
        }
    }
    // The loop steps over a line break after the last line too, which the character count does not
    // include, hence the one more.
    EXPECT_EQ(offset, layout.characterCount() + 1);
    EXPECT_EQ(layout.rowsBetween(rows.front(), rows.back(), 1000),
              static_cast<long>(rows.size()) - 1);
}

TEST_F(RowLayoutTest, MovingStopsAtTheFirstAndLastRowAndSaysHowFarItWent) {
    show({"one", kWords, "three"});
    const auto rows = static_cast<long>(allRows().size());
    long done = -1;
    EXPECT_EQ(layout.moved({}, rows + 5, &done), layout.lastRow());
    EXPECT_EQ(done, rows - 1);
    // done is a distance without sign: going back past the first row also gives rows - 1.
    EXPECT_EQ(layout.moved(layout.lastRow(), -(rows + 5), &done), RowPos{});
    EXPECT_EQ(done, rows - 1);
    EXPECT_EQ(layout.moved({1, 0, 0}, -1), RowPos{});
    EXPECT_EQ(layout.moved({}, 2), (RowPos{1, 0, 1}));
}

TEST_F(RowLayoutTest, AChangedLineIsLaidOutAgainAndTheLinesAfterItMoveWithIt) {
    show({"first", "half", kWords});
    const int wordRows = layout.rowCount(2);
    ASSERT_EQ(layout.rowCount(1), 1);

    auto grown = std::make_shared<ShopLog>();
    for (const std::string& line :
         {std::string("first"), kWords + " " + kWords, std::string("inserted"), kWords}) {
        grown->appendNotice(line);
    }
    // The sequence gets its new content before linesChanged(), which describes the step from the
    // old lines to the new ones.
    sequence->assign({grown});
    // "first" and its line break take 6 bytes, "half" with its break 5. The inserted bytes are two
    // kWords with a space and a break, plus 9 for "inserted" and its break.
    layout.linesChanged({.firstLine = 1,
                         .removedLines = 1,
                         .insertedLines = 2,
                         .firstByte = 6,
                         .removedBytes = 5,
                         .insertedBytes = kWords.size() * 2 + 2 + 9});

    EXPECT_EQ(layout.lineCount(), 4u);
    EXPECT_GT(layout.rowCount(1), wordRows);
    EXPECT_EQ(layout.rowCount(2), 1);
    EXPECT_EQ(layout.rowCount(3), wordRows);
    EXPECT_EQ(layout.lineText(2), QStringLiteral("inserted"));
    EXPECT_EQ(layout.rowStart(layout.rowOf(layout.lineStart(3) + 3)), layout.lineStart(3));
}

TEST_F(RowLayoutTest, NoLinesHaveOneEmptyRow) {
    layout.setLines(nullptr);
    EXPECT_EQ(layout.lineCount(), 0u);
    EXPECT_EQ(layout.characterCount(), 0u);
    // With no text, an offset or a move beyond the end comes back as the first row, and a range as
    // an empty text.
    EXPECT_EQ(layout.rowOf(5), RowPos{});
    EXPECT_EQ(layout.lastRow(), RowPos{});
    long done = -1;
    EXPECT_EQ(layout.moved({}, 3, &done), RowPos{});
    EXPECT_EQ(done, 0);
    EXPECT_EQ(layout.textRange(0, 10), QString());
}

}  // namespace
}  // namespace quorvane::testing
