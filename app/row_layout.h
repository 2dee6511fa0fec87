#pragma once

#include <QFont>
#include <QPoint>
#include <QString>
#include <QTextCharFormat>
#include <compare>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "shoplog/log_sequence.h"

class QPaintDevice;
class QPainter;
class QTextLayout;
class QTextLine;

namespace quorvane::app {

// A display row: a log line, the piece of it the row is in, and the row within that piece,
// ordered as shown.
struct RowPos {
    std::size_t line = 0;
    std::size_t piece = 0;
    int row = 0;
    friend auto operator<=>(const RowPos&, const RowPos&) = default;
};

// How a line is cut into pieces that are laid out on their own, so that no layout is longer
// than a few thousand characters whatever the line: every kLength bytes, moved back to just
// after the last space of the kSpaceWindow bytes before the cut where there is one. A line of up
// to kLength bytes is one piece. Columns are offsets into the line's bytes.
struct LinePieces {
    static constexpr std::size_t kLength = 4096;
    static constexpr std::size_t kSpaceWindow = 256;

    std::string_view line;

    // The number of pieces, at least 1.
    std::size_t count() const;
    // Where piece k (< count()) starts and ends.
    std::size_t start(std::size_t k) const;
    std::size_t end(std::size_t k) const;
    // The piece holding column (<= line.size()); a piece's end is the next one's start.
    std::size_t holding(std::size_t column) const;
};

// Where an offset into the text before change lies after it: offsets past the replaced bytes
// move with them, offsets inside them go to their start, offsets before them stay.
std::size_t offsetAfter(const shoplog::LinesChange& change, std::size_t offset);

// Where a line before change lies after it: lines past the replaced ones move with them, a
// replaced line becomes the one in its place (or the first after the inserted ones).
std::size_t lineAfter(const shoplog::LinesChange& change, std::size_t line);

// The shown lines as display rows: each line wrapped at a width in a font, as a plain-text edit
// wraps it, a long line piece by piece (LinePieces), each piece starting a row. A piece is laid
// out when its rows are first asked for and kept until it changes or is pruned, so asking for the
// rows around one place costs what those rows cost, whatever the size of the text or of a line.
//
// Positions in the text are offsets into the lines joined by "\n", which are offsets into the
// bytes of the lines: Windows-1252 gives one UTF-16 unit per byte, and each '\n' of the bytes is
// a line break. Functions taking a RowPos want one of a line that exists.
class RowLayout {
  public:
    // No lines, at a width of 1 in the default font.
    RowLayout();
    ~RowLayout();
    RowLayout(const RowLayout&) = delete;
    RowLayout& operator=(const RowLayout&) = delete;

    // Lays out these lines instead (none for null), forgetting every layout.
    void setLines(std::shared_ptr<const shoplog::LogSequence> lines);
    // The lines laid out; never null.
    const std::shared_ptr<const shoplog::LogSequence>& lines() const { return lines_; }
    // The lines changed in place, as change says: the layouts of the lines outside it are kept,
    // and those of the pieces of a replaced line whose text is unchanged.
    void linesChanged(const shoplog::LinesChange& change);
    // Lays out in font, measured for device (may be null), wrapping rows at width pixels (at
    // least 1), forgetting every layout.
    void setFormat(const QFont& font, const QPaintDevice* device, int width);
    // The height of one display row, and the width rows wrap at, in pixels; at least 1.
    int rowHeight() const { return rowHeight_; }
    int width() const { return width_; }

    // The number of lines.
    std::size_t lineCount() const { return lines_->lineCount(); }
    // The length of the text: every line, and a break between two lines.
    std::size_t characterCount() const;
    // Where line (<= lineCount()) starts in the text, and its length without the break.
    std::size_t lineStart(std::size_t line) const { return lines_->lineStart(line); }
    std::size_t lineLength(std::size_t line) const { return lines_->line(line).size(); }
    // The line that holds offset; 0 when there are no lines.
    std::size_t lineOf(std::size_t offset) const { return lines_->lineAt(offset); }
    // Line (< lineCount()) as Unicode.
    QString lineText(std::size_t line) const;
    // The text [start, end), end held to characterCount(); empty when start >= end.
    QString textRange(std::size_t start, std::size_t end) const;

    // The display rows line (< lineCount()) takes, at least 1. Lays out the whole line.
    int rowCount(std::size_t line) const;
    // Which row of its line pos is, counted from 0. Lays out the line up to pos.
    int rowInLine(RowPos pos) const;
    // The row that holds offset; the end of a wrapped row is the start of the next. The first
    // row when there are no lines.
    RowPos rowOf(std::size_t offset) const;
    // The last row of the last line; the first row when there are no lines.
    RowPos lastRow() const;
    // Whether pos is the last row of its line.
    bool isLastRowOfLine(RowPos pos) const;
    // pos held to the rows there are: a line past the last gives the last row, a piece or row
    // past the last of its line or piece that line's or piece's last row.
    RowPos clamped(RowPos pos) const;
    // The row rows rows below from (above for a negative count), held to the first and the last
    // row; done, when given, says how many rows it moved.
    RowPos moved(RowPos from, long rows, long* done = nullptr) const;
    // How many rows to is below from, counting no further than limit; 0 when it is not below.
    long rowsBetween(RowPos from, RowPos to, long limit) const;

    // Where the text of row pos starts and ends.
    std::size_t rowStart(RowPos pos) const;
    std::size_t rowEnd(RowPos pos) const;
    // The last place of row pos that a cursor takes: its end, or the last character before the
    // end of a row that wraps, which is the start of the next.
    std::size_t rowCursorEnd(RowPos pos) const;
    // The place of row pos nearest to x pixels from the start of the row, as rowCursorEnd holds
    // it to the row.
    std::size_t offsetAtX(RowPos pos, qreal x) const;
    // How far from the start of row pos a cursor at offset (on that row) is drawn.
    qreal xOf(RowPos pos, std::size_t offset) const;
    // The place after the next word end and the spaces after it, and the start of the word
    // before, as text boxes move by words; a line break counts as one step, and a word longer
    // than a piece ends where its piece does.
    std::size_t nextWord(std::size_t offset) const;
    std::size_t previousWord(std::size_t offset) const;
    // The word (letters, digits and '_') around offset, as [start, end) of the text; the one
    // character at offset when that is no word character; empty at the end of a line.
    std::pair<std::size_t, std::size_t> wordAt(std::size_t offset) const;
    // The piece of a line that holds offset, as [start, end) of the text.
    std::pair<std::size_t, std::size_t> pieceAround(std::size_t offset) const;

    // What draw marks: the text [selectionStart, selectionEnd) in selected (a line's break shows
    // as the space past its end), and the cursor at an offset when there is one.
    struct Marks {
        std::size_t selectionStart = 0;
        std::size_t selectionEnd = 0;
        QTextCharFormat selected;
        std::optional<std::size_t> cursor;
    };
    // Draws the rows from top, the top row at topLeft, down to the first row that starts at or
    // below bottom.
    void draw(QPainter& painter, QPoint topLeft, RowPos top, int bottom, const Marks& marks) const;
    // Forgets the layouts far from top, a screenful of rows away and more, when many are kept.
    void prune(RowPos top, int rows) const;

  private:
    // A piece's layout, and whether its text was compared with the line's since a change.
    struct Piece {
        std::unique_ptr<QTextLayout> layout;
        bool checked = true;
    };
    // A line and one of its pieces.
    using PieceKey = std::pair<std::size_t, std::size_t>;

    LinePieces piecesOf(std::size_t line) const { return {lines_->line(line)}; }
    QString pieceText(std::size_t line, std::size_t piece) const;
    QTextLayout& layoutOf(std::size_t line, std::size_t piece) const;
    std::unique_ptr<QTextLayout> laidOut(const QString& text) const;
    int rowsIn(std::size_t line, std::size_t piece) const;
    std::size_t pieceStart(RowPos pos) const;
    RowPos lastRowOf(std::size_t line) const;
    std::optional<RowPos> nextRow(RowPos pos) const;
    std::optional<RowPos> previousRow(RowPos pos) const;
    std::optional<PieceKey> nextPiece(PieceKey key) const;
    std::optional<PieceKey> previousPiece(PieceKey key) const;
    QTextLine textLine(RowPos pos) const;
    int columnInRow(RowPos pos, int column) const;

    std::shared_ptr<const shoplog::LogSequence> lines_;
    QFont font_;
    const QPaintDevice* device_ = nullptr;
    int rowHeight_ = 1;
    int width_ = 1;
    mutable std::map<PieceKey, Piece> layouts_;
    // The characters of the layouts kept.
    mutable std::size_t laidOutChars_ = 0;
};

}  // namespace quorvane::app
