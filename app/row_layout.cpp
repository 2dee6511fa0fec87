#include "app/row_layout.h"

#include <QFontMetrics>
#include <QList>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <utility>

#include "app/text_codec.h"

namespace quorvane::app {
namespace {

std::shared_ptr<const shoplog::LogSequence> noLines() {
    static const auto none = std::make_shared<const shoplog::LogSequence>();
    return none;
}

}  // namespace

std::size_t offsetAfter(const shoplog::LinesChange& change, std::size_t offset) {
    const std::size_t endOfRemoved = change.firstByte + change.removedBytes;
    if (offset >= endOfRemoved && offset > change.firstByte) {
        return offset + change.insertedBytes - change.removedBytes;
    }
    return std::min(offset, change.firstByte);
}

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
}

void RowLayout::linesChanged(const shoplog::LinesChange& change) {
    // Laid-out lines after the change move with it; those it replaced are laid out again.
    const std::size_t endOfRemoved = change.firstLine + change.removedLines;
    std::unordered_map<std::size_t, std::unique_ptr<QTextLayout>> kept;
    for (auto& [line, layout] : layouts_) {
        if (line < change.firstLine || line >= endOfRemoved) {
            kept.emplace(lineAfter(change, line), std::move(layout));
        }
    }
    layouts_ = std::move(kept);
}

void RowLayout::setFormat(const QFont& font, const QPaintDevice* device, int width) {
    font_ = font;
    device_ = device;
    rowHeight_ = std::max(1, QFontMetrics(font, device).lineSpacing());
    width_ = std::max(1, width);
    layouts_.clear();
}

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

QTextLayout& RowLayout::layoutOf(std::size_t line) const {
    auto found = layouts_.find(line);
    if (found != layouts_.end()) {
        return *found->second;
    }
    auto layout = std::make_unique<QTextLayout>(lineText(line), font_, device_);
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
        textLine.setLineWidth(width_);
        textLine.setPosition(QPointF(0, row * rowHeight_));
    }
    layout->endLayout();
    return *layouts_.emplace(line, std::move(layout)).first->second;
}

QTextLine RowLayout::textLine(RowPos pos) const {
    return layoutOf(pos.line).lineAt(pos.row);
}

int RowLayout::rowCount(std::size_t line) const {
    return layoutOf(line).lineCount();
}

RowPos RowLayout::rowOf(std::size_t offset) const {
    if (lineCount() == 0) {
        return {};
    }
    const std::size_t line = lineOf(offset);
    const int column = static_cast<int>(offset - lineStart(line));
    return {line, std::max(layoutOf(line).lineForTextPosition(column).lineNumber(), 0)};
}

RowPos RowLayout::lastRow() const {
    if (lineCount() == 0) {
        return {};
    }
    const std::size_t line = lineCount() - 1;
    return {line, rowCount(line) - 1};
}

bool RowLayout::isLastRowOfLine(RowPos pos) const {
    return pos.row + 1 >= rowCount(pos.line);
}

RowPos RowLayout::moved(RowPos from, long rows, long* done) const {
    long steps = 0;
    if (lineCount() != 0) {
        while (rows > steps) {
            if (from.row + 1 < rowCount(from.line)) {
                ++from.row;
            } else if (from.line + 1 < lineCount()) {
                from = {from.line + 1, 0};
            } else {
                break;
            }
            ++steps;
        }
        while (rows < -steps) {
            if (from.row > 0) {
                --from.row;
            } else if (from.line > 0) {
                --from.line;
                from.row = rowCount(from.line) - 1;
            } else {
                break;
            }
            ++steps;
        }
    }
    if (done != nullptr) {
        *done = steps;
    }
    return from;
}

long RowLayout::rowsBetween(RowPos from, RowPos to, long limit) const {
    long rows = 0;
    while (from < to && rows < limit) {
        long done = 0;
        from = moved(from, 1, &done);
        if (done == 0) {
            break;
        }
        ++rows;
    }
    return rows;
}

std::size_t RowLayout::rowStart(RowPos pos) const {
    return lineStart(pos.line) + static_cast<std::size_t>(textLine(pos).textStart());
}

std::size_t RowLayout::rowEnd(RowPos pos) const {
    const QTextLine row = textLine(pos);
    return lineStart(pos.line) + static_cast<std::size_t>(row.textStart() + row.textLength());
}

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
    return lineStart(pos.line) +
           static_cast<std::size_t>(columnInRow(pos, row.textStart() + row.textLength()));
}

std::size_t RowLayout::offsetAtX(RowPos pos, qreal x) const {
    return lineStart(pos.line) +
           static_cast<std::size_t>(columnInRow(pos, textLine(pos).xToCursor(x)));
}

qreal RowLayout::xOf(RowPos pos, std::size_t offset) const {
    return textLine(pos).cursorToX(static_cast<int>(offset - lineStart(pos.line)));
}

std::size_t RowLayout::nextWord(std::size_t offset) const {
    if (offset >= characterCount()) {
        return characterCount();
    }
    const std::size_t line = lineOf(offset);
    const std::size_t start = lineStart(line);
    const int column = static_cast<int>(offset - start);
    if (column >= static_cast<int>(lineLength(line))) {
        return offset + 1;
    }
    return start + static_cast<std::size_t>(
                       layoutOf(line).nextCursorPosition(column, QTextLayout::SkipWords));
}

std::size_t RowLayout::previousWord(std::size_t offset) const {
    if (offset == 0 || lineCount() == 0) {
        return 0;
    }
    const std::size_t line = lineOf(offset);
    const std::size_t start = lineStart(line);
    const int column = static_cast<int>(offset - start);
    if (column == 0) {
        return offset - 1;
    }
    return start + static_cast<std::size_t>(
                       layoutOf(line).previousCursorPosition(column, QTextLayout::SkipWords));
}

void RowLayout::draw(QPainter& painter, QPoint topLeft, RowPos top, int bottom,
                     const Marks& marks) const {
    int y = topLeft.y() - top.row * rowHeight_;
    for (std::size_t line = top.line; line < lineCount() && y < bottom; ++line) {
        QTextLayout& layout = layoutOf(line);
        const std::size_t start = lineStart(line);
        // The line break belongs to the line: a selection across it shows past its end.
        const std::size_t end = start + lineLength(line) + 1;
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

void RowLayout::prune(RowPos top, int rows) const {
    const auto screen = static_cast<std::size_t>(std::max(rows, 1));
    if (layouts_.size() <= 4 * screen + 64) {
        return;
    }
    const std::size_t first = top.line > screen ? top.line - screen : 0;
    const std::size_t last = top.line + 2 * screen;
    std::erase_if(layouts_,
                  [&](const auto& entry) { return entry.first < first || entry.first > last; });
}

}  // namespace quorvane::app
