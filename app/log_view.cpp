#include "app/log_view.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <climits>
#include <utility>

#include "app/log_view_accessible.h"
#include "app/text_codec.h"

namespace quorvane::app {
namespace {

// Space between the frame and the text, as a plain-text edit leaves it.
constexpr int kMarginX = 4;
constexpr int kMarginY = 2;
constexpr int kDragScrollMs = 50;

std::shared_ptr<const shoplog::LogSequence> noLines() {
    static const auto none = std::make_shared<const shoplog::LogSequence>();
    return none;
}

// A screen reader is told the texts themselves only while they are small; for a large text it
// is told that the shown text changed and asks for what it reads.
constexpr std::size_t kTellTextUpTo = 64 * 1024;

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

}  // namespace

LogView::LogView(QWidget* parent) : QFrame(parent), lines_(noLines()) {
    static const bool factoryInstalled =
        (QAccessible::installFactory(&createLogViewAccessible), true);
    Q_UNUSED(factoryInstalled);

    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    relayout();
}

LogView::~LogView() = default;

void LogView::setLines(std::shared_ptr<const shoplog::LogSequence> lines, Start start) {
    lines_ = lines ? std::move(lines) : noLines();
    layouts_.clear();
    maxTop_.reset();
    top_ = start == Start::End ? maxTop() : RowPos{};
    noteWhetherAtEnd();
    goalX_.reset();
    const bool hadSelection = anchor_ != cursor_;
    anchor_ = cursor_ = 0;
    notifyTextChanged();
    if (hadSelection) {
        emit selectionChanged();
    }
    update();
}

void LogView::linesChanged(const shoplog::LinesChange& change) {
    const std::size_t endOfRemoved = change.firstLine + change.removedLines;
    const auto shift = [&](std::size_t line) {
        return line + change.insertedLines - change.removedLines;
    };
    // Laid-out lines after the change move with it; those it replaced are laid out again.
    std::unordered_map<std::size_t, std::unique_ptr<QTextLayout>> kept;
    for (auto& [line, layout] : layouts_) {
        if (line < change.firstLine) {
            kept.emplace(line, std::move(layout));
        } else if (line >= endOfRemoved) {
            kept.emplace(shift(line), std::move(layout));
        }
    }
    layouts_ = std::move(kept);
    maxTop_.reset();
    if (followingEnd_) {
        top_ = maxTop();
    } else {
        if (top_.line >= endOfRemoved) {
            top_.line = shift(top_.line);
        } else if (top_.line >= change.firstLine) {
            top_ = {std::min(top_.line, change.firstLine + change.insertedLines), 0};
        }
        if (top_.line >= lineCount()) {
            top_ = lastRow();
        }
        top_.row = std::min(top_.row, std::max(rowCount(top_.line) - 1, 0));
        top_ = std::min(top_, maxTop());
        noteWhetherAtEnd();
    }

    const std::size_t endOfRemovedBytes = change.firstByte + change.removedBytes;
    const auto moved = [&](std::size_t offset) {
        if (offset >= endOfRemovedBytes && offset > change.firstByte) {
            offset = offset + change.insertedBytes - change.removedBytes;
        } else if (offset > change.firstByte) {
            offset = change.firstByte;
        }
        return std::min(offset, characterCount());
    };
    const std::size_t anchor = moved(anchor_);
    const std::size_t cursor = moved(cursor_);
    const bool selectionMoved = std::minmax(anchor, cursor) != std::minmax(anchor_, cursor_);
    anchor_ = anchor;
    cursor_ = cursor;
    if (change.removedBytes == 0) {
        notifyInserted(change.firstByte, change.insertedBytes);
    } else {
        notifyTextChanged();
    }
    if (selectionMoved) {
        emit selectionChanged();
    }
    update();
}

void LogView::noteWhetherAtEnd() {
    // More lines below the top than rows on screen cannot all be on screen: no layout needed.
    const std::size_t rows = static_cast<std::size_t>(visibleRows());
    followingEnd_ = lineCount() - std::min(top_.line, lineCount()) <= rows && top_ >= maxTop();
}

void LogView::clear() {
    setLines(nullptr);
}

QString LogView::lineText(std::size_t i) const {
    if (i >= lineCount()) {
        return {};
    }
    return fromWin1252(lines_->line(i));
}

QString LogView::text() const {
    return textRange(0, characterCount());
}

QString LogView::selectedText() const {
    return textRange(std::min(anchor_, cursor_), std::max(anchor_, cursor_));
}

void LogView::selectAll() {
    setSelection(0, characterCount());
}

void LogView::copy() {
    if (anchor_ != cursor_) {
        QGuiApplication::clipboard()->setText(selectedText());
    }
}

int LogView::rowCount(std::size_t i) const {
    if (i >= lineCount()) {
        return 0;
    }
    return layoutOf(i).lineCount();
}

std::size_t LogView::characterCount() const {
    const std::size_t size = lines_->byteCount();
    return size == 0 ? 0 : size - 1;
}

std::size_t LogView::lineStart(std::size_t line) const {
    return lines_->lineStart(line);
}

std::size_t LogView::lineLength(std::size_t line) const {
    return lines_->line(line).size();
}

std::size_t LogView::lineOf(std::size_t offset) const {
    return lines_->lineAt(offset);
}

QString LogView::textRange(std::size_t start, std::size_t end) const {
    end = std::min(end, characterCount());
    if (start >= end) {
        return {};
    }
    return fromWin1252(lines_->text(start, end));
}

QTextLayout& LogView::layoutOf(std::size_t line) const {
    auto found = layouts_.find(line);
    if (found != layouts_.end()) {
        return *found->second;
    }
    auto layout = std::make_unique<QTextLayout>(lineText(line), font(), this);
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
        textLine.setLineWidth(wrapWidth_);
        textLine.setPosition(QPointF(0, row * rowHeight_));
    }
    layout->endLayout();
    return *layouts_.emplace(line, std::move(layout)).first->second;
}

QTextLine LogView::textLine(RowPos pos) const {
    return layoutOf(pos.line).lineAt(pos.row);
}

LogView::RowPos LogView::rowPosOf(std::size_t offset) const {
    if (lineCount() == 0) {
        return {};
    }
    const std::size_t line = lineOf(offset);
    const int column = static_cast<int>(offset - lineStart(line));
    return {line, std::max(layoutOf(line).lineForTextPosition(column).lineNumber(), 0)};
}

LogView::RowPos LogView::lastRow() const {
    if (lineCount() == 0) {
        return {};
    }
    const std::size_t line = lineCount() - 1;
    return {line, rowCount(line) - 1};
}

LogView::RowPos LogView::moved(RowPos from, long rows, long* done) const {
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

long LogView::rowsBetween(RowPos from, RowPos to, long limit) const {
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

LogView::RowPos LogView::maxTop() const {
    if (!maxTop_) {
        maxTop_ = moved(lastRow(), -(visibleRows() - 1));
    }
    return *maxTop_;
}

int LogView::visibleRows() const {
    return std::max(1, textArea().height() / rowHeight_);
}

QRect LogView::textArea() const {
    return contentsRect().adjusted(kMarginX, kMarginY, -kMarginX, -kMarginY);
}

int LogView::columnInRow(RowPos pos, int column) const {
    // The end of a wrapped row is the start of the next; keep the cursor on this one.
    const QTextLayout& layout = layoutOf(pos.line);
    const QTextLine row = layout.lineAt(pos.row);
    const int end = row.textStart() + row.textLength();
    if (pos.row + 1 < layout.lineCount() && column >= end && end > row.textStart()) {
        return end - 1;
    }
    return column;
}

void LogView::scrollRows(long rows) {
    setTop(moved(top_, rows));
}

void LogView::setTop(RowPos top) {
    top = std::min(top, maxTop());
    if (top != top_) {
        top_ = top;
        update();
    }
    noteWhetherAtEnd();
}

void LogView::ensureVisible(std::size_t offset) {
    const RowPos pos = rowPosOf(offset);
    const int rows = visibleRows();
    if (pos < top_) {
        setTop(pos);
    } else if (rowsBetween(top_, pos, rows) >= rows) {
        setTop(moved(pos, -(rows - 1)));
    }
}

void LogView::relayout() {
    // Keep the first character on screen in place across a change of width or font.
    const std::size_t topOffset =
        lineCount() == 0
            ? 0
            : lineStart(top_.line) + static_cast<std::size_t>(textLine(top_).textStart());
    layouts_.clear();
    maxTop_.reset();
    rowHeight_ = std::max(1, QFontMetrics(font(), this).lineSpacing());
    wrapWidth_ = std::max(1, textArea().width());
    top_ = rowPosOf(topOffset);
    top_ = followingEnd_ ? maxTop() : std::min(top_, maxTop());
    noteWhetherAtEnd();
    update();
}

void LogView::pruneLayouts() const {
    const std::size_t rows = static_cast<std::size_t>(visibleRows());
    if (layouts_.size() <= 4 * rows + 64) {
        return;
    }
    const std::size_t first = top_.line > rows ? top_.line - rows : 0;
    const std::size_t last = top_.line + 2 * rows;
    std::erase_if(layouts_,
                  [&](const auto& entry) { return entry.first < first || entry.first > last; });
}

std::size_t LogView::offsetAt(QPoint point) const {
    if (lineCount() == 0) {
        return 0;
    }
    const QRect area = textArea();
    const int dy = point.y() - area.top();
    const long rows = dy >= 0 ? dy / rowHeight_ : -((-dy + rowHeight_ - 1) / rowHeight_);
    long done = 0;
    const RowPos pos = moved(top_, rows, &done);
    if (done < std::labs(rows)) {
        return rows < 0 ? 0 : characterCount();
    }
    const QTextLine row = textLine(pos);
    const int column = columnInRow(pos, row.xToCursor(point.x() - area.left()));
    return lineStart(pos.line) + static_cast<std::size_t>(column);
}

std::optional<QRect> LogView::rectOf(std::size_t offset) const {
    const QRect area = textArea();
    if (lineCount() == 0) {
        return QRect(area.left(), area.top(), 1, rowHeight_);
    }
    const RowPos pos = rowPosOf(offset);
    const int rows = visibleRows();
    if (pos < top_) {
        return std::nullopt;
    }
    const long above = rowsBetween(top_, pos, rows + 1);
    if (above > rows) {
        return std::nullopt;
    }
    const QTextLine row = textLine(pos);
    const int column = static_cast<int>(offset - lineStart(pos.line));
    const qreal x = row.cursorToX(column);
    const qreal next =
        column < static_cast<int>(lineLength(pos.line)) ? row.cursorToX(column + 1) : x + 1;
    return QRect(area.left() + static_cast<int>(x),
                 area.top() + static_cast<int>(above) * rowHeight_,
                 std::max(1, static_cast<int>(next - x)), rowHeight_);
}

void LogView::moveCursorTo(std::size_t offset, bool keepAnchor) {
    setSelection(keepAnchor ? anchor_ : offset, offset);
    ensureVisible(cursor_);
}

void LogView::setSelection(std::size_t anchor, std::size_t cursor) {
    anchor = std::min(anchor, characterCount());
    cursor = std::min(cursor, characterCount());
    if (anchor == anchor_ && cursor == cursor_) {
        return;
    }
    const bool selectionMoved = std::minmax(anchor, cursor) != std::minmax(anchor_, cursor_);
    anchor_ = anchor;
    cursor_ = cursor;
    update();
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent cursorEvent(this, accessibleOffset(cursor_));
        QAccessible::updateAccessibility(&cursorEvent);
        if (selectionMoved) {
            QAccessibleTextSelectionEvent selectionEvent(
                this, accessibleOffset(std::min(anchor_, cursor_)),
                accessibleOffset(std::max(anchor_, cursor_)));
            QAccessible::updateAccessibility(&selectionEvent);
        }
    }
    emit selectionChanged();
}

void LogView::moveCursorRows(long rows, bool keepAnchor) {
    if (lineCount() == 0) {
        return;
    }
    const RowPos from = rowPosOf(cursor_);
    if (!goalX_) {
        goalX_ = static_cast<int>(
            textLine(from).cursorToX(static_cast<int>(cursor_ - lineStart(from.line))));
    }
    const int goalX = *goalX_;
    long done = 0;
    const RowPos to = moved(from, rows, &done);
    std::size_t offset = 0;
    if (done < std::labs(rows)) {
        offset = rows < 0 ? 0 : characterCount();
    } else {
        const QTextLine row = textLine(to);
        offset =
            lineStart(to.line) + static_cast<std::size_t>(columnInRow(to, row.xToCursor(goalX)));
    }
    moveCursorTo(offset, keepAnchor);
    goalX_ = goalX;
}

std::size_t LogView::startOfRow(std::size_t offset) const {
    if (lineCount() == 0) {
        return 0;
    }
    const RowPos pos = rowPosOf(offset);
    return lineStart(pos.line) + static_cast<std::size_t>(textLine(pos).textStart());
}

std::size_t LogView::endOfRow(std::size_t offset) const {
    if (lineCount() == 0) {
        return 0;
    }
    const RowPos pos = rowPosOf(offset);
    const QTextLine row = textLine(pos);
    return lineStart(pos.line) +
           static_cast<std::size_t>(columnInRow(pos, row.textStart() + row.textLength()));
}

std::size_t LogView::nextWord(std::size_t offset) const {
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

std::size_t LogView::previousWord(std::size_t offset) const {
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

bool LogView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys the view handles itself win over the window's shortcuts while it has focus.
        auto* key = static_cast<QKeyEvent*>(event);
        const bool cursorKey = key->key() >= Qt::Key_Home && key->key() <= Qt::Key_PageDown &&
                               !key->modifiers().testFlag(Qt::AltModifier);
        if (cursorKey || key->matches(QKeySequence::Copy) ||
            key->matches(QKeySequence::SelectAll)) {
            event->accept();
            return true;
        }
    }
    return QFrame::event(event);
}

void LogView::paintEvent(QPaintEvent* event) {
    Q_UNUSED(event);
    QPainter painter(this);
    const QRect area = textArea();
    const QRect contents = contentsRect();
    painter.setClipRect(contents);
    painter.setPen(palette().color(QPalette::Text));

    const std::size_t selStart = std::min(anchor_, cursor_);
    const std::size_t selEnd = std::max(anchor_, cursor_);
    QTextCharFormat selectedFormat;
    selectedFormat.setBackground(palette().brush(QPalette::Highlight));
    selectedFormat.setForeground(palette().brush(QPalette::HighlightedText));

    const bool showCursor = hasFocus();
    int y = area.top() - top_.row * rowHeight_;
    for (std::size_t line = top_.line; line < lineCount() && y < contents.bottom(); ++line) {
        QTextLayout& layout = layoutOf(line);
        const std::size_t start = lineStart(line);
        // The line break belongs to the line: a selection across it shows past its end.
        const std::size_t end = start + lineLength(line) + 1;
        QList<QTextLayout::FormatRange> selections;
        if (selStart < end && selEnd > start) {
            const std::size_t from = std::max(selStart, start) - start;
            const std::size_t to = std::min(selEnd, end) - start;
            selections.append(
                {static_cast<int>(from), static_cast<int>(to - from), selectedFormat});
        }
        const QPointF origin(area.left(), y);
        layout.draw(&painter, origin, selections);
        if (showCursor && cursor_ >= start && cursor_ < end) {
            layout.drawCursor(&painter, origin, static_cast<int>(cursor_ - start));
        }
        y += layout.lineCount() * rowHeight_;
    }
    if (showCursor && lineCount() == 0) {
        painter.fillRect(QRect(area.left(), area.top(), 1, rowHeight_), palette().text());
    }
    painter.setClipping(false);
    drawFrame(&painter);
    pruneLayouts();
}

void LogView::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (std::max(1, textArea().width()) != wrapWidth_) {
        relayout();
    } else {
        maxTop_.reset();
        top_ = followingEnd_ ? maxTop() : std::min(top_, maxTop());
        noteWhetherAtEnd();
    }
}

void LogView::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        relayout();
    }
}

bool LogView::handleCursorKey(QKeyEvent* event) {
    const std::size_t page = static_cast<std::size_t>(visibleRows());
    const auto is = [event](QKeySequence::StandardKey move, QKeySequence::StandardKey select,
                            bool* keep) {
        if (event->matches(move)) {
            *keep = false;
            return true;
        }
        if (event->matches(select)) {
            *keep = true;
            return true;
        }
        return false;
    };
    bool keep = false;
    if (is(QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, &keep)) {
        moveCursorRows(1, keep);
    } else if (is(QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, &keep)) {
        moveCursorRows(-1, keep);
    } else if (is(QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, &keep)) {
        scrollRows(static_cast<long>(page));
        moveCursorRows(static_cast<long>(page), keep);
    } else if (is(QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, &keep)) {
        scrollRows(-static_cast<long>(page));
        moveCursorRows(-static_cast<long>(page), keep);
    } else if (is(QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, &keep)) {
        moveCursorTo(std::min(cursor_ + 1, characterCount()), keep);
    } else if (is(QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, &keep)) {
        moveCursorTo(cursor_ == 0 ? 0 : cursor_ - 1, keep);
    } else if (is(QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, &keep)) {
        moveCursorTo(nextWord(cursor_), keep);
    } else if (is(QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, &keep)) {
        moveCursorTo(previousWord(cursor_), keep);
    } else if (is(QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, &keep)) {
        moveCursorTo(startOfRow(cursor_), keep);
    } else if (is(QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, &keep)) {
        moveCursorTo(endOfRow(cursor_), keep);
    } else if (is(QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument,
                  &keep)) {
        moveCursorTo(0, keep);
    } else if (is(QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, &keep)) {
        moveCursorTo(characterCount(), keep);
    } else {
        return false;
    }
    return true;
}

void LogView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (event->modifiers() == Qt::ControlModifier &&
        (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        // As in a plain-text edit: scroll the view, leave the cursor.
        scrollRows(event->key() == Qt::Key_Up ? -1 : 1);
        return;
    }
    if (handleCursorKey(event)) {
        // Up and down keep the column the cursor started from, as text boxes do.
        const bool vertical = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
                              event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
        if (!vertical) {
            goalX_.reset();
        }
        return;
    }
    QFrame::keyPressEvent(event);
}

void LogView::wheelEvent(QWheelEvent* event) {
    long rows = 0;
    if (!event->pixelDelta().isNull()) {
        wheelPixels_ += event->pixelDelta().y();
        rows = -(wheelPixels_ / rowHeight_);
        wheelPixels_ %= rowHeight_;
    } else {
        // Whole notches move wheelScrollLines rows; finer wheels add up to them.
        wheelAngle_ += event->angleDelta().y() * QApplication::wheelScrollLines();
        rows = -(wheelAngle_ / QWheelEvent::DefaultDeltasPerStep);
        wheelAngle_ %= QWheelEvent::DefaultDeltasPerStep;
    }
    scrollRows(rows);
    event->accept();
}

void LogView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    goalX_.reset();
    dragging_ = true;
    dragPoint_ = event->position().toPoint();
    moveCursorTo(offsetAt(dragPoint_), event->modifiers().testFlag(Qt::ShiftModifier));
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !event->buttons().testFlag(Qt::LeftButton)) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    dragTo(event->position().toPoint());
}

void LogView::dragTo(QPoint point) {
    dragPoint_ = point;
    const QRect area = textArea();
    // Beyond the top or bottom edge the view keeps scrolling while the button is held.
    if (point.y() < area.top() || point.y() > area.bottom()) {
        if (!dragTimer_.isActive()) {
            dragTimer_.start(kDragScrollMs, this);
        }
    } else {
        dragTimer_.stop();
    }
    moveCursorTo(offsetAt(point), true);
}

void LogView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    dragTimer_.stop();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (anchor_ != cursor_ && clipboard->supportsSelection()) {
        clipboard->setText(selectedText(), QClipboard::Selection);
    }
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || lineCount() == 0) {
        QFrame::mouseDoubleClickEvent(event);
        return;
    }
    const std::size_t offset = offsetAt(event->position().toPoint());
    const std::size_t line = lineOf(offset);
    const std::size_t start = lineStart(line);
    const QString text = lineText(line);
    auto from = static_cast<qsizetype>(offset - start);
    auto to = from;
    if (from < text.size() && isWordChar(text[from])) {
        while (from > 0 && isWordChar(text[from - 1])) {
            --from;
        }
        while (to < text.size() && isWordChar(text[to])) {
            ++to;
        }
    } else if (from < text.size()) {
        ++to;
    }
    setSelection(start + static_cast<std::size_t>(from), start + static_cast<std::size_t>(to));
}

void LogView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != dragTimer_.timerId()) {
        QFrame::timerEvent(event);
        return;
    }
    dragTo(dragPoint_);
}

void LogView::focusInEvent(QFocusEvent* event) {
    QFrame::focusInEvent(event);
    update();
}

void LogView::focusOutEvent(QFocusEvent* event) {
    QFrame::focusOutEvent(event);
    update();
}

void LogView::notifyTextChanged() {
    if (!QAccessible::isActive()) {
        toldText_.reset();
        return;
    }
    std::optional<QString> now;
    if (lines_->byteCount() <= kTellTextUpTo) {
        now = text();
    }
    if (!toldText_ || !now) {
        QAccessibleEvent changed(this, QAccessible::VisibleDataChanged);
        QAccessible::updateAccessibility(&changed);
    } else if (*toldText_ != *now) {
        QAccessibleTextUpdateEvent updated(this, 0, *toldText_, *now);
        QAccessible::updateAccessibility(&updated);
    }
    toldText_ = std::move(now);
}

void LogView::notifyInserted(std::size_t at, std::size_t length) {
    if (!QAccessible::isActive() || !toldText_ || lines_->byteCount() > kTellTextUpTo) {
        notifyTextChanged();
        return;
    }
    // Offsets of text(), which has no break after its last line: the break of the line before
    // belongs to what was inserted at the end.
    const std::size_t count = characterCount();
    const std::size_t start = std::min(at == 0 || at + length <= count ? at : at - 1, count);
    const QString inserted = textRange(start, std::min(start + length, count));
    if (!inserted.isEmpty()) {
        QAccessibleTextInsertEvent event(this, accessibleOffset(start), inserted);
        QAccessible::updateAccessibility(&event);
    }
    toldText_ = text();
}

}  // namespace quorvane::app
