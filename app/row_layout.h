#pragma once

#include <QFont>
#include <QPoint>
#include <QString>
#include <QTextCharFormat>
#include <compare>
#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>

#include "shoplog/log_sequence.h"

class QPaintDevice;
class QPainter;
class QTextLayout;
class QTextLine;

namespace quorvane::app {

// A display row: a log line and one of its wrapped rows, ordered as shown.
struct RowPos {
    std::size_t line = 0;
    int row = 0;
    friend auto operator<=>(const RowPos&, const RowPos&) = default;
};

// Where an offset into the text before change lies after it: offsets past the replaced bytes
// move with them, offsets inside them go to their start, offsets before them stay.
std::size_t offsetAfter(const shoplog::LinesChange& change, std::size_t offset);

// Where a line before change lies after it: lines past the replaced ones move with them, a
// replaced line becomes the one in its place (or the first after the inserted ones).
std::size_t lineAfter(const shoplog::LinesChange& change, std::size_t line);

// The shown lines as display rows: each line wrapped at a width in a font, as a plain-text edit
// wraps it. A line is laid out when its rows are first asked for and kept until it changes or is
// pruned, so asking for the rows around one place costs what those rows cost, whatever the size
// of the text.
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
    // The lines changed in place, as change says: the layouts of the lines outside it are kept.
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

    // The display rows line (< lineCount()) takes, at least 1.
    int rowCount(std::size_t line) const;
    // The row that holds offset; the end of a wrapped row is the start of the next. The first
    // row when there are no lines.
    RowPos rowOf(std::size_t offset) const;
    // The last row of the last line; the first row when there are no lines.
    RowPos lastRow() const;
    // Whether pos is the last row of its line.
    bool isLastRowOfLine(RowPos pos) const;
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
    // before, as text boxes move by words; a line break counts as one step.
    std::size_t nextWord(std::size_t offset) const;
    std::size_t previousWord(std::size_t offset) const;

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
    // Forgets the layouts of lines far from top when many are kept; rows is a screenful.
    void prune(RowPos top, int rows) const;

  private:
    QTextLayout& layoutOf(std::size_t line) const;
    QTextLine textLine(RowPos pos) const;
    int columnInRow(RowPos pos, int column) const;

    std::shared_ptr<const shoplog::LogSequence> lines_;
    QFont font_;
    const QPaintDevice* device_ = nullptr;
    int rowHeight_ = 1;
    int width_ = 1;
    mutable std::unordered_map<std::size_t, std::unique_ptr<QTextLayout>> layouts_;
};

}  // namespace quorvane::app
