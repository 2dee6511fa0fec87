/*
 * Presents a text view to screen readers through Qt's accessible text interface, reading and
 * steering the view by way of LogTextAccess and keeping no text of its own. Offsets from outside
 * are either clamped or checked before they reach the layout, and results go back through
 * accessibleOffset. The lookups before and after an offset find the item there with itemAt, step
 * just past its edge and leave the rest to textAtOffset. Words and sentences are searched only
 * within one piece of a line, so a very long line need not be decoded whole.
 */
#include "app/log_view_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTextBoundaryFinder>
#include <QWidget>
#include <utility>

#include "app/row_layout.h"

namespace quorvane::app {
namespace {

// An item of text as [start, end) offsets.
using Span = std::pair<std::size_t, std::size_t>;

// The word or sentence of text around column, as QAccessibleTextInterface's own lookup finds it.
std::pair<qsizetype, qsizetype> itemIn(const QString& text, qsizetype column,
                                       QTextBoundaryFinder::BoundaryType type) {
    QTextBoundaryFinder finder(type, text);
    const auto items = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
    finder.setPosition(column);
    // Tests the column itself before stepping back, so a column already on an item's edge stays
    // there. In "foo bar", column 5 steps back to 4, and the item found is [4, 7), "bar"; column 3
    // stays and gives the space, [3, 4).
    do {
        if (finder.boundaryReasons() & items) {
            break;
        }
    } while (finder.toPreviousBoundary() > 0);
    // The finder reports -1 when there is no earlier boundary, which here means the start of the
    // text.
    const qsizetype start = std::max<qsizetype>(finder.position(), 0);
    qsizetype end = text.size();
    // Stops at the next edge of an item. If the search runs out or reaches the end of the text,
    // end keeps its initial value, the text's size.
    for (qsizetype next = finder.toNextBoundary(); next >= 0 && next < text.size();
         next = finder.toNextBoundary()) {
        if (finder.boundaryReasons() & items) {
            end = next;
            break;
        }
    }
    return {start, end};
}

// What screen readers see: a read-only, multi-line text like a read-only QPlainTextEdit, whose
// text is the lines joined by "\n".
class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    LogViewAccessible(QWidget* view, LogTextAccess& access)
        : QAccessibleWidget(view, QAccessible::EditableText), access_(access) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            // The class has two bases, so the pointer must be converted to the interface's own
            // base before it becomes void*; the bare this could point at the wrong part.
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // The role is that of an editable text, so this flag is what tells screen readers that
        // typing has no effect.
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        state.focusable = true;
        return state;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return layout().textRange(0, layout().characterCount());
        }
        return QAccessibleWidget::text(t);
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        // There is at most one selection. Any other index, or no selection, leaves both offsets at
        // 0.
        if (selectionIndex == 0 && selectionCount() == 1) {
            *startOffset = accessibleOffset(std::min(access_.anchor(), access_.cursor()));
            *endOffset = accessibleOffset(std::max(access_.anchor(), access_.cursor()));
        }
    }
    int selectionCount() const override { return access_.anchor() != access_.cursor() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        // The view holds a single selection, so adding one replaces what was selected.
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) {
            // Collapses the selection onto the cursor, which therefore stays where it is.
            access_.select(access_.cursor(), access_.cursor());
        }
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0) {
            // The start becomes the anchor and the end the cursor, so later selecting with Shift
            // extends from the start.
            access_.select(clamped(startOffset), clamped(endOffset));
        }
    }

    int cursorPosition() const override { return accessibleOffset(access_.cursor()); }
    void setCursorPosition(int position) override { access_.placeCursor(clamped(position)); }

    QString text(int startOffset, int endOffset) const override {
        return layout().textRange(clamped(startOffset), clamped(endOffset));
    }
    int characterCount() const override { return accessibleOffset(layout().characterCount()); }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override {
        *startOffset = *endOffset = -1;
        const std::size_t count = layout().characterCount();
        // In Qt's text interface -1 stands for the end of the text.
        if (offset == -1) {
            offset = accessibleOffset(count);
        }
        // Negative offsets are ruled out before the cast, which would turn them into huge numbers.
        // The offset just past the last character is valid, as a cursor can stand there. On
        // failure both output offsets stay -1.
        if (offset < 0 || static_cast<std::size_t>(offset) > count || count == 0) {
            return {};
        }
        const auto [start, end] = itemAt(static_cast<std::size_t>(offset), boundary);
        *startOffset = accessibleOffset(start);
        *endOffset = accessibleOffset(end);
        return layout().textRange(start, end);
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override {
        *startOffset = *endOffset = -1;
        const std::size_t count = layout().characterCount();
        if (offset == -1) {
            offset = accessibleOffset(count);
        }
        if (offset <= 0 || static_cast<std::size_t>(offset) > count) {
            return {};
        }
        // The item before ends where this one starts, so at - 1 lies inside it. In "ab\ncd",
        // offset 4 is in the line [3, 5), and looking up offset 2 gives [0, 3), "ab\n".
        const auto [at, atEnd] = itemAt(static_cast<std::size_t>(offset), boundary);
        if (at == 0) {
            return {};
        }
        return textAtOffset(accessibleOffset(at - 1), boundary, startOffset, endOffset);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override {
        *startOffset = *endOffset = -1;
        const std::size_t count = layout().characterCount();
        if (offset == -1) {
            offset = accessibleOffset(count);
        }
        if (offset < 0 || static_cast<std::size_t>(offset) >= count) {
            return {};
        }
        // The next item starts where this one ends: in "ab\ncd", offset 1 is in the line [0, 3),
        // and looking up offset 3 gives "cd". An item that reaches the end of the text has none
        // after it.
        const auto [at, atEnd] = itemAt(static_cast<std::size_t>(offset), boundary);
        if (atEnd >= count) {
            return {};
        }
        return textAtOffset(accessibleOffset(atEnd), boundary, startOffset, endOffset);
    }

    QRect characterRect(int offset) const override {
        const std::optional<QRect> rect = access_.characterRect(clamped(offset));
        if (!rect) {
            return {};
        }
        // The view works in widget coordinates while accessibility uses screen coordinates;
        // offsetAtPoint converts the other way.
        return QRect(widget()->mapToGlobal(rect->topLeft()), rect->size());
    }

    int offsetAtPoint(const QPoint& point) const override {
        const std::optional<std::size_t> offset = access_.offsetAt(widget()->mapFromGlobal(point));
        return offset ? accessibleOffset(*offset) : -1;
    }

    void scrollToSubstring(int startIndex, int endIndex) override {
        // The start is scrolled to last, so it is the part left in view when the range is taller
        // than the view.
        access_.scrollTo(clamped(endIndex));
        access_.scrollTo(clamped(startIndex));
    }

    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

  private:
    const RowLayout& layout() const { return access_.layout(); }

    std::size_t clamped(int offset) const {
        // A negative offset is raised to 0 while still an int; cast first, it would become a huge
        // number and end up at the end of the text.
        return std::min(static_cast<std::size_t>(std::max(offset, 0)), layout().characterCount());
    }

    // The item of the kind boundary around offset; a line or paragraph ends after its break.
    Span itemAt(std::size_t offset, QAccessible::TextBoundaryType boundary) const {
        const RowLayout& rows = layout();
        const std::size_t count = rows.characterCount();
        const std::size_t line = rows.lineOf(offset);
        const std::size_t lineStart = rows.lineStart(line);
        // The + 1 takes in the line's break. The last line has none, so the limit keeps its end at
        // the end of the text.
        const std::size_t afterBreak = std::min(lineStart + rows.lineLength(line) + 1, count);
        switch (boundary) {
            case QAccessible::NoBoundary:
                return {0, count};
            case QAccessible::ParagraphBoundary:
                return {lineStart, afterBreak};
            case QAccessible::LineBoundary: {
                const RowPos pos = rows.rowOf(offset);
                // A line here is a display row. Only the last row of a log line takes the break
                // with it; an earlier one ends at the wrap.
                return {rows.rowStart(pos),
                        rows.isLastRowOfLine(pos) ? afterBreak : rows.rowEnd(pos)};
            }
            case QAccessible::CharBoundary:
                // At the very end of the text this gives an empty item rather than one reaching
                // past it.
                return {offset, std::min(offset + 1, count)};
            case QAccessible::WordBoundary:
            case QAccessible::SentenceBoundary:
                break;
        }
        return wordOrSentenceAt(offset, boundary == QAccessible::WordBoundary
                                            ? QTextBoundaryFinder::Word
                                            : QTextBoundaryFinder::Sentence);
    }

    // The word or sentence around offset, within its line and the piece of it laid out on its
    // own; the break after a line is an item of its own.
    Span wordOrSentenceAt(std::size_t offset, QTextBoundaryFinder::BoundaryType type) const {
        const RowLayout& rows = layout();
        const std::size_t line = rows.lineOf(offset);
        const std::size_t lineEnd = rows.lineStart(line) + rows.lineLength(line);
        // The break belongs to no piece, so it is handled before pieceAround is asked. At the end
        // of the last line the item is empty.
        if (offset == lineEnd) {
            return {lineEnd, std::min(lineEnd + 1, rows.characterCount())};
        }
        // The search runs on the piece's text alone, so the offset is made relative to the piece
        // and the result is shifted back: with a piece starting at 1000, offset 1005 is column 5,
        // and a word at [4, 7) becomes [1004, 1007).
        const auto [pieceStart, pieceEnd] = rows.pieceAround(offset);
        const auto [start, end] = itemIn(rows.textRange(pieceStart, pieceEnd),
                                         static_cast<qsizetype>(offset - pieceStart), type);
        return {pieceStart + static_cast<std::size_t>(start),
                pieceStart + static_cast<std::size_t>(end)};
    }

    LogTextAccess& access_;
};

}  // namespace

QAccessibleInterface* createLogViewAccessible(QWidget* view, LogTextAccess& access) {
    // The caller takes over the new object, which keeps a reference to access; access must
    // therefore live at least as long.
    return new LogViewAccessible(view, access);
}

}  // namespace quorvane::app
