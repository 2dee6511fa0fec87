/*
 * Maps byte offsets in a sequence of log lines to wrapped screen rows and back, and paints those
 * rows. LinePieces cuts a long line into pieces; layoutOf lays out a piece when it is first asked
 * for and keeps it in layouts_, and the row, cursor and drawing methods get their geometry from
 * there. A RowPos names a line, a piece of it and a row in that piece, so its meaning depends on
 * the font and width last given to setFormat. setLines and setFormat drop the layouts,
 * linesChanged carries them across an edit, and prune limits how many stay.
 */
#include "app/row_layout.h"

#include <QFontMetrics>
#include <QList>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "app/text_codec.h"

namespace quorvane::app {
namespace {

// Past this many characters laid out, paint forgets the layouts away from the screen even when
// they are few: the pieces of a long line are large.
constexpr std::size_t kLaidOutCharsKept = 256 * 1024;

// One empty sequence, made on the first call and shared after that. It takes the place of a null
// pointer, so the other methods use lines_ without testing it.
std::shared_ptr<const shoplog::LogSequence> noLines() {
    static const auto none = std::make_shared<const shoplog::LogSequence>();
    return none;
}

// Whether a byte of the text is a letter, a digit or '_' by the Windows-1252 table.
bool isWordByte(char byte) {
    // Filled once, on the first call, so that wordAt need not decode each byte it steps over.
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> words{};
        for (std::size_t b = 0; b < words.size(); ++b) {
            const char c = static_cast<char>(b);
            const QChar decoded = fromWin1252(std::string_view(&c, 1)).at(0);
            words[b] = decoded.isLetterOrNumber() || decoded == u'_';
        }
        return words;
    }();
    // char may be signed: byte 0xE9 would then be -23 and index before the table.
    return table[static_cast<unsigned char>(byte)];
}

}  // namespace

// Rounds up, so one byte more than two full lengths makes three pieces. An empty line still has
// one piece, which gives it a row to show and to put the cursor on.
std::size_t LinePieces::count() const {
    return line.empty() ? 1 : (line.size() + kLength - 1) / kLength;
}

// Piece k nominally starts at k * kLength, but moves back to just after the last space in the
// window before that cut, so that a word is not split. Without a space there the cut stands. k
// must be below count(), which keeps the window inside the line.
std::size_t LinePieces::start(std::size_t k) const {
    if (k == 0) {
        return 0;
    }
    const std::size_t cut = k * kLength;
    const std::size_t from = cut - kSpaceWindow;
    const std::size_t space = line.substr(from, kSpaceWindow).rfind(' ');
    return space == std::string_view::npos ? cut : from + space + 1;
}

// Taken from the next piece's start, so the pieces join without gap or overlap.
std::size_t LinePieces::end(std::size_t k) const {
    return k + 1 >= count() ? line.size() : start(k + 1);
}

// Starts only ever move back from the nominal cut, so the piece is the one the division gives or
// the next. The min handles the line's end: in a line of exactly two lengths, the column after the
// last byte would divide to 2, while the last piece is 1.
std::size_t LinePieces::holding(std::size_t column) const {
    const std::size_t k = std::min(column / kLength, count() - 1);
    return k + 1 < count() && column >= start(k + 1) ? k + 1 : k;
}

// Where an offset lands after an edit. With 20 bytes removed at 100 and 30 inserted, 120 becomes
// 130, 110 falls back to 100 and 50 stays. An offset exactly at a pure insertion stays in front of
// the new bytes. Adding before subtracting keeps the unsigned sum from wrapping.
std::size_t offsetAfter(const shoplog::LinesChange& change, std::size_t offset) {
    const std::size_t endOfRemoved = change.firstByte + change.removedBytes;
    if (offset >= endOfRemoved && offset > change.firstByte) {
        return offset + change.insertedBytes - change.removedBytes;
    }
    return std::min(offset, change.firstByte);
}

// The same for line numbers. With three lines removed at 10 and one inserted, 13 becomes 11, 10
// stays, and 11 and 12 both become 11, the first line after the insertion.
std::size_t lineAfter(const shoplog::LinesChange& change, std::size_t line) {
    if (line >= change.firstLine + change.removedLines) {
        return line + change.insertedLines - change.removedLines;
    }
    if (line >= change.firstLine) {
        return std::min(line, change.firstLine + change.insertedLines);
    }
    return line;
}

RowLayout::RowLayout() : lines_(noLines()) {}

RowLayout::~RowLayout() = default;

void RowLayout::setLines(std::shared_ptr<const shoplog::LogSequence> lines) {
    lines_ = lines ? std::move(lines) : noLines();
    layouts_.clear();
    laidOutChars_ = 0;
}

// Adjusts the kept layouts from the change alone, without reading lines_.
void RowLayout::linesChanged(const shoplog::LinesChange& change) {
    // Laid-out lines after the change move with it. A replaced line keeps its pieces until they
    // are next asked for: a line the game is still writing grows at its end only.
    const std::size_t endOfRemoved = change.firstLine + change.removedLines;
    std::map<PieceKey, Piece> kept;
    laidOutChars_ = 0;
    for (auto& [key, piece] : layouts_) {
        const auto [line, index] = key;
        const bool replaced = line >= change.firstLine && line < endOfRemoved;
        if (replaced && line - change.firstLine >= change.insertedLines) {
            continue;
        }
        // Unchecked makes layoutOf compare the text before it uses the layout again.
        piece.checked = piece.checked && !replaced;
        laidOutChars_ += static_cast<std::size_t>(piece.layout->text().size());
        kept.emplace(PieceKey{lineAfter(change, line), index}, std::move(piece));
    }
    layouts_ = std::move(kept);
}

// Font, device and width shape every layout, so all are dropped. The device is kept as a pointer
// for later layouts and must live as long as they are made. Height and width are at least 1, so
// rows always advance.
void RowLayout::setFormat(const QFont& font, const QPaintDevice* device, int width) {
    font_ = font;
    device_ = device;
    rowHeight_ = std::max(1, QFontMetrics(font, device).lineSpacing());
    width_ = std::max(1, width);
    layouts_.clear();
    laidOutChars_ = 0;
}

// The last byte is not counted, so textRange and nextWord stop before it. Zero is handled apart
// because the unsigned subtraction would wrap.
std::size_t RowLayout::characterCount() const {
    const std::size_t size = lines_->byteCount();
    return size == 0 ? 0 : size - 1;
}

QString RowLayout::lineText(std::size_t line) const {
    return fromWin1252(lines_->line(line));
}

QString RowLayout::textRange(std::size_t start, std::size_t end) const {
    end = std::min(end, characterCount());
    if (start >= end) {
        return {};
    }
    return fromWin1252(lines_->text(start, end));
}

// Windows-1252 has one byte per character, so a byte's distance from the piece's start is also its
// position in the layout. The cursor methods and draw depend on that.
QString RowLayout::pieceText(std::size_t line, std::size_t piece) const {
    const LinePieces pieces = piecesOf(line);
    const std::size_t start = pieces.start(piece);
    return fromWin1252(pieces.line.substr(start, pieces.end(piece) - start));
}

// Words wrap at their boundaries, and one too long for the row breaks anywhere. Qt gives a first
// line even for empty text, so each layout has at least one row and callers may subtract 1 from
// the count.
std::unique_ptr<QTextLayout> RowLayout::laidOut(const QString& text) const {
    auto layout = std::make_unique<QTextLayout>(text, font_, device_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    for (int row = 0;; ++row) {
        QTextLine textLine = layout->createLine();
        if (!textLine.isValid()) {
            break;
        }
        // The width decides where this row ends, so it must be set before the next createLine.
        textLine.setLineWidth(width_);
        textLine.setPosition(QPointF(0, row * rowHeight_));
    }
    layout->endLayout();
    return layout;
}

// Gives the kept layout if it is checked, or if its text proves unchanged; otherwise lays the
// piece out anew. laidOutChars_ follows each removal and insertion. The reference survives other
// pieces being added to the map, but not prune, setLines, setFormat or a new layout of the same
// piece.
QTextLayout& RowLayout::layoutOf(std::size_t line, std::size_t piece) const {
    const PieceKey key{line, piece};
    auto found = layouts_.find(key);
    if (found != layouts_.end() && found->second.checked) {
        return *found->second.layout;
    }
    QString text = pieceText(line, piece);
    if (found != layouts_.end()) {
        if (found->second.layout->text() == text) {
            found->second.checked = true;
            return *found->second.layout;
        }
        laidOutChars_ -= static_cast<std::size_t>(found->second.layout->text().size());
        layouts_.erase(found);
    }
    laidOutChars_ += static_cast<std::size_t>(text.size());
    return *layouts_.emplace(key, Piece{laidOut(text), true}).first->second.layout;
}

int RowLayout::rowsIn(std::size_t line, std::size_t piece) const {
    return layoutOf(line, piece).lineCount();
}

std::size_t RowLayout::pieceStart(RowPos pos) const {
    return lineStart(pos.line) + piecesOf(pos.line).start(pos.piece);
}

// The QTextLine points into the kept layout, so use it before anything can drop that.
QTextLine RowLayout::textLine(RowPos pos) const {
    return layoutOf(pos.line, pos.piece).lineAt(pos.row);
}

// Lays out every piece of the line, which costs much on a long one.
int RowLayout::rowCount(std::size_t line) const {
    int rows = 0;
    for (std::size_t piece = 0; piece < piecesOf(line).count(); ++piece) {
        rows += rowsIn(line, piece);
    }
    return rows;
}

int RowLayout::rowInLine(RowPos pos) const {
    int rows = pos.row;
    for (std::size_t piece = 0; piece < pos.piece; ++piece) {
        rows += rowsIn(pos.line, piece);
    }
    return rows;
}

// An offset where two rows meet belongs to the later one, and likewise for pieces. Without lines
// the result is a default RowPos.
RowPos RowLayout::rowOf(std::size_t offset) const {
    if (lineCount() == 0) {
        return {};
    }
    const std::size_t line = lineOf(offset);
    const std::size_t column = offset - lineStart(line);
    const LinePieces pieces = piecesOf(line);
    const std::size_t piece = pieces.holding(column);
    const auto inPiece = static_cast<int>(column - pieces.start(piece));
    return {line, piece,
            std::max(layoutOf(line, piece).lineForTextPosition(inPiece).lineNumber(), 0)};
}

RowPos RowLayout::lastRowOf(std::size_t line) const {
    const std::size_t piece = piecesOf(line).count() - 1;
    return {line, piece, rowsIn(line, piece) - 1};
}

RowPos RowLayout::lastRow() const {
    return lineCount() == 0 ? RowPos{} : lastRowOf(lineCount() - 1);
}

bool RowLayout::isLastRowOfLine(RowPos pos) const {
    return pos.piece + 1 >= piecesOf(pos.line).count() &&
           pos.row + 1 >= rowsIn(pos.line, pos.piece);
}

// Makes a position valid again after the lines or the width changed: past the last line it becomes
// the very last row, past the line's pieces the line's last row.
RowPos RowLayout::clamped(RowPos pos) const {
    if (lineCount() == 0) {
        return {};
    }
    if (pos.line >= lineCount()) {
        return lastRow();
    }
    if (pos.piece >= piecesOf(pos.line).count()) {
        return lastRowOf(pos.line);
    }
    pos.row = std::clamp(pos.row, 0, rowsIn(pos.line, pos.piece) - 1);
    return pos;
}

std::optional<RowPos> RowLayout::nextRow(RowPos pos) const {
    if (pos.row + 1 < rowsIn(pos.line, pos.piece)) {
        return RowPos{pos.line, pos.piece, pos.row + 1};
    }
    if (pos.piece + 1 < piecesOf(pos.line).count()) {
        return RowPos{pos.line, pos.piece + 1, 0};
    }
    if (pos.line + 1 < lineCount()) {
        return RowPos{pos.line + 1, 0, 0};
    }
    return std::nullopt;
}

std::optional<RowPos> RowLayout::previousRow(RowPos pos) const {
    if (pos.row > 0) {
        return RowPos{pos.line, pos.piece, pos.row - 1};
    }
    if (pos.piece > 0) {
        return RowPos{pos.line, pos.piece - 1, rowsIn(pos.line, pos.piece - 1) - 1};
    }
    if (pos.line > 0) {
        return lastRowOf(pos.line - 1);
    }
    return std::nullopt;
}

// Steps one row at a time, laying out what it crosses, and stops at the first or last row; done
// tells how many steps were made, without a sign.
RowPos RowLayout::moved(RowPos from, long rows, long* done) const {
    long steps = 0;
    if (lineCount() != 0) {
        for (; steps < std::abs(rows); ++steps) {
            const std::optional<RowPos> next = rows > 0 ? nextRow(from) : previousRow(from);
            if (!next) {
                break;
            }
            from = *next;
        }
    }
    if (done != nullptr) {
        *done = steps;
    }
    return from;
}

// Counts forward only and gives 0 when from is not before to. The limit keeps two far-apart
// positions from laying out everything between them.
long RowLayout::rowsBetween(RowPos from, RowPos to, long limit) const {
    long rows = 0;
    while (from < to && rows < limit) {
        const std::optional<RowPos> next = nextRow(from);
        if (!next) {
            break;
        }
        from = *next;
        ++rows;
    }
    return rows;
}

// Unlike nextRow, this needs no layout, so prune can walk the pieces without creating any.
std::optional<RowLayout::PieceKey> RowLayout::nextPiece(PieceKey key) const {
    if (key.second + 1 < piecesOf(key.first).count()) {
        return PieceKey{key.first, key.second + 1};
    }
    if (key.first + 1 < lineCount()) {
        return PieceKey{key.first + 1, 0};
    }
    return std::nullopt;
}

std::optional<RowLayout::PieceKey> RowLayout::previousPiece(PieceKey key) const {
    if (key.second > 0) {
        return PieceKey{key.first, key.second - 1};
    }
    if (key.first > 0) {
        return PieceKey{key.first - 1, piecesOf(key.first - 1).count() - 1};
    }
    return std::nullopt;
}

std::size_t RowLayout::rowStart(RowPos pos) const {
    return pieceStart(pos) + static_cast<std::size_t>(textLine(pos).textStart());
}

std::size_t RowLayout::rowEnd(RowPos pos) const {
    const QTextLine row = textLine(pos);
    return pieceStart(pos) + static_cast<std::size_t>(row.textStart() + row.textLength());
}

// A row of 80 columns from 0 that wraps turns column 80 into 79, while the line's last row keeps
// 80, the place after its text. The last row of a piece counts as wrapped if another piece
// follows. An empty row keeps its column, as it has none before it.
int RowLayout::columnInRow(RowPos pos, int column) const {
    // The end of a wrapped row is the start of the next; keep the cursor on this one.
    const QTextLine row = textLine(pos);
    const int end = row.textStart() + row.textLength();
    if (!isLastRowOfLine(pos) && column >= end && end > row.textStart()) {
        return end - 1;
    }
    return column;
}

std::size_t RowLayout::rowCursorEnd(RowPos pos) const {
    const QTextLine row = textLine(pos);
    return pieceStart(pos) +
           static_cast<std::size_t>(columnInRow(pos, row.textStart() + row.textLength()));
}

std::size_t RowLayout::offsetAtX(RowPos pos, qreal x) const {
    return pieceStart(pos) + static_cast<std::size_t>(columnInRow(pos, textLine(pos).xToCursor(x)));
}

// offset must not lie before the start of pos's piece, or the unsigned difference wraps.
qreal RowLayout::xOf(RowPos pos, std::size_t offset) const {
    return textLine(pos).cursorToX(static_cast<int>(offset - pieceStart(pos)));
}

// At a line's end the step goes over the break to the next line. Otherwise the layout finds the
// next word within the piece, so the jump goes no further than the piece's end.
std::size_t RowLayout::nextWord(std::size_t offset) const {
    if (offset >= characterCount()) {
        return characterCount();
    }
    const std::size_t line = lineOf(offset);
    const std::size_t column = offset - lineStart(line);
    if (column >= lineLength(line)) {
        return offset + 1;
    }
    const LinePieces pieces = piecesOf(line);
    const std::size_t piece = pieces.holding(column);
    const std::size_t start = lineStart(line) + pieces.start(piece);
    return start +
           static_cast<std::size_t>(
               layoutOf(line, piece)
                   .nextCursorPosition(static_cast<int>(offset - start), QTextLayout::SkipWords));
}

std::size_t RowLayout::previousWord(std::size_t offset) const {
    if (offset == 0 || lineCount() == 0) {
        return 0;
    }
    const std::size_t line = lineOf(offset);
    const std::size_t column = offset - lineStart(line);
    if (column == 0) {
        return offset - 1;
    }
    // The start of a piece is the end of the one before, where the word before it is.
    const LinePieces pieces = piecesOf(line);
    // Taking the piece of column itself would give position 0 there, from which the layout cannot
    // go back, and the cursor would be stuck at the boundary.
    const std::size_t piece = pieces.holding(column - 1);
    const std::size_t start = lineStart(line) + pieces.start(piece);
    return start +
           static_cast<std::size_t>(layoutOf(line, piece)
                                        .previousCursorPosition(static_cast<int>(offset - start),
                                                                QTextLayout::SkipWords));
}

// Searches the whole line, so a word is found entire even across two pieces. In "ab_1 x" offset 2
// gives 0 to 4, and offset 4, the space, gives 4 to 5. At the line's end the range is empty.
std::pair<std::size_t, std::size_t> RowLayout::wordAt(std::size_t offset) const {
    const std::size_t line = lineOf(offset);
    const std::size_t start = lineStart(line);
    const std::string_view bytes = lines_->line(line);
    std::size_t from = std::min(offset - start, bytes.size());
    std::size_t to = from;
    if (from < bytes.size() && isWordByte(bytes[from])) {
        while (from > 0 && isWordByte(bytes[from - 1])) {
            --from;
        }
        while (to < bytes.size() && isWordByte(bytes[to])) {
            ++to;
        }
    } else if (from < bytes.size()) {
        ++to;
    }
    return {start + from, start + to};
}

std::pair<std::size_t, std::size_t> RowLayout::pieceAround(std::size_t offset) const {
    const std::size_t line = lineOf(offset);
    const std::size_t start = lineStart(line);
    const LinePieces pieces = piecesOf(line);
    const std::size_t piece = pieces.holding(offset - start);
    return {start + pieces.start(piece), start + pieces.end(piece)};
}

void RowLayout::draw(QPainter& painter, QPoint topLeft, RowPos top, int bottom,
                     const Marks& marks) const {
    // The loop draws whole pieces, so the first one begins above topLeft by the rows that come
    // before top: row 3 at a height of 16 starts it 48 pixels higher.
    int y = topLeft.y() - top.row * rowHeight_;
    std::optional<PieceKey> key;
    if (top.line < lineCount()) {
        key = PieceKey{top.line, top.piece};
    }
    for (; key && y < bottom; key = nextPiece(*key)) {
        const auto [line, piece] = *key;
        QTextLayout& layout = layoutOf(line, piece);
        const LinePieces pieces = piecesOf(line);
        const std::size_t start = lineStart(line) + pieces.start(piece);
        // The line break belongs to the line's last piece: a selection across it shows past
        // the line's end.
        const bool last = piece + 1 == pieces.count();
        // For a line of 5 bytes at offset 100 the end is 106. A cursor at 105 is thus still drawn,
        // and a selection from 103 to 110 becomes position 3 with length 3, one past the text.
        // Between pieces the end stays exclusive, so the cursor is drawn in one of them only.
        const std::size_t end = lineStart(line) + pieces.end(piece) + (last ? 1 : 0);
        QList<QTextLayout::FormatRange> selections;
        if (marks.selectionStart < end && marks.selectionEnd > start) {
            const std::size_t from = std::max(marks.selectionStart, start) - start;
            const std::size_t to = std::min(marks.selectionEnd, end) - start;
            selections.append(
                {static_cast<int>(from), static_cast<int>(to - from), marks.selected});
        }
        const QPointF origin(topLeft.x(), y);
        layout.draw(&painter, origin, selections);
        if (marks.cursor && *marks.cursor >= start && *marks.cursor < end) {
            layout.drawCursor(&painter, origin, static_cast<int>(*marks.cursor - start));
        }
        y += layout.lineCount() * rowHeight_;
    }
}

// Does nothing until there are many layouts or much text: for 40 rows, more than 224 pieces or
// more than kLaidOutCharsKept characters. It destroys layouts, so no reference from layoutOf may
// be held across it.
void RowLayout::prune(RowPos top, int rows) const {
    const long screen = std::max(rows, 1);
    if (layouts_.size() <= static_cast<std::size_t>(4 * screen + 64) &&
        laidOutChars_ <= kLaidOutCharsKept) {
        return;
    }
    // Keep the pieces of the rows from a screenful above the top to two below it; a piece not
    // laid out counts as one row.
    std::map<PieceKey, Piece> kept;
    const auto keep = [&](PieceKey key) -> long {
        auto found = layouts_.find(key);
        if (found == layouts_.end()) {
            return 1;
        }
        const long pieceRows = found->second.layout->lineCount();
        // Moves the map node itself, so the layout is neither copied nor made again.
        kept.insert(layouts_.extract(found));
        return pieceRows;
    };
    if (top.line < lineCount()) {
        const PieceKey topKey{top.line, top.piece};
        // Starts below zero because the top piece's rows above the top do not count towards the
        // two screenfuls.
        long below = -top.row;
        for (auto key = std::optional(topKey); key && below < 2 * screen; key = nextPiece(*key)) {
            below += keep(*key);
        }
        long above = 0;
        for (auto key = previousPiece(topKey); key && above < screen; key = previousPiece(*key)) {
            above += keep(*key);
        }
    }
    // What was not moved to kept is freed here; with top past the last line that is everything.
    // The character count is then taken anew from what remains.
    layouts_ = std::move(kept);
    laidOutChars_ = 0;
    for (const auto& [key, piece] : layouts_) {
        laidOutChars_ += static_cast<std::size_t>(piece.layout->text().size());
    }
}

}  // namespace quorvane::app
