#include "app/log_view_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include "app/log_view.h"

namespace quorvane::app {

// What screen readers see: a read-only, multi-line text like a read-only QPlainTextEdit, whose
// text is the lines joined by "\n". Offsets are those of LogView::text().
class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit LogViewAccessible(LogView* view)
        : QAccessibleWidget(view, QAccessible::EditableText) {}

    static QAccessibleInterface* create(const QString&, QObject* object) {
        if (auto* view = qobject_cast<LogView*>(object)) {
            return new LogViewAccessible(view);
        }
        return nullptr;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        state.focusable = true;
        return state;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return view()->text();
        }
        return QAccessibleWidget::text(t);
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && selectionCount() == 1) {
            *startOffset = accessibleOffset(std::min(view()->anchor_, view()->cursor_));
            *endOffset = accessibleOffset(std::max(view()->anchor_, view()->cursor_));
        }
    }
    int selectionCount() const override { return view()->anchor_ != view()->cursor_ ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) {
            view()->setSelection(view()->cursor_, view()->cursor_);
        }
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0) {
            view()->setSelection(clamped(startOffset), clamped(endOffset));
        }
    }

    int cursorPosition() const override { return accessibleOffset(view()->cursor_); }
    void setCursorPosition(int position) override {
        view()->moveCursorTo(clamped(position), false);
    }

    QString text(int startOffset, int endOffset) const override {
        return view()->textRange(clamped(startOffset), clamped(endOffset));
    }
    int characterCount() const override { return accessibleOffset(view()->characterCount()); }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override {
        *startOffset = *endOffset = -1;
        const std::size_t count = view()->characterCount();
        if (offset == -1) {
            offset = accessibleOffset(count);
        }
        if (offset < 0 || static_cast<std::size_t>(offset) > count || count == 0) {
            return {};
        }
        const auto [start, end] = itemAt(static_cast<std::size_t>(offset), boundary);
        *startOffset = accessibleOffset(start);
        *endOffset = accessibleOffset(end);
        return view()->textRange(start, end);
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override {
        *startOffset = *endOffset = -1;
        const std::size_t count = view()->characterCount();
        if (offset == -1) {
            offset = accessibleOffset(count);
        }
        if (offset <= 0 || static_cast<std::size_t>(offset) > count) {
            return {};
        }
        const auto [at, atEnd] = itemAt(static_cast<std::size_t>(offset), boundary);
        if (at == 0) {
            return {};
        }
        return textAtOffset(accessibleOffset(at - 1), boundary, startOffset, endOffset);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override {
        *startOffset = *endOffset = -1;
        const std::size_t count = view()->characterCount();
        if (offset == -1) {
            offset = accessibleOffset(count);
        }
        if (offset < 0 || static_cast<std::size_t>(offset) >= count) {
            return {};
        }
        const auto [at, atEnd] = itemAt(static_cast<std::size_t>(offset), boundary);
        if (atEnd >= count) {
            return {};
        }
        return textAtOffset(accessibleOffset(atEnd), boundary, startOffset, endOffset);
    }

    QRect characterRect(int offset) const override {
        const std::optional<QRect> rect = view()->rectOf(clamped(offset));
        if (!rect) {
            return {};
        }
        return QRect(view()->mapToGlobal(rect->topLeft()), rect->size());
    }

    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = view()->mapFromGlobal(point);
        if (!view()->textArea().contains(local)) {
            return -1;
        }
        return accessibleOffset(view()->offsetAt(local));
    }

    void scrollToSubstring(int startIndex, int endIndex) override {
        view()->ensureVisible(clamped(endIndex));
        view()->ensureVisible(clamped(startIndex));
    }

    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

  private:
    LogView* view() const { return static_cast<LogView*>(widget()); }

    std::size_t clamped(int offset) const {
        return std::min(static_cast<std::size_t>(std::max(offset, 0)), view()->characterCount());
    }

    // The item of the kind boundary around offset, as [start, end) in text(); a line item ends
    // after its line break.
    std::pair<std::size_t, std::size_t> itemAt(std::size_t offset,
                                               QAccessible::TextBoundaryType boundary) const {
        const LogView& v = *view();
        const std::size_t count = v.characterCount();
        const std::size_t line = v.lineOf(offset);
        const std::size_t lineStart = v.lineStart(line);
        const std::size_t lineEnd = lineStart + v.lineLength(line);
        const std::size_t afterBreak = std::min(lineEnd + 1, count);
        switch (boundary) {
            case QAccessible::NoBoundary:
                return {0, count};
            case QAccessible::ParagraphBoundary:
                return {lineStart, afterBreak};
            case QAccessible::LineBoundary: {
                const LogView::RowPos pos = v.rowPosOf(offset);
                const QTextLine row = v.textLine(pos);
                const std::size_t start = lineStart + static_cast<std::size_t>(row.textStart());
                const bool last = pos.row == v.rowCount(line) - 1;
                return {start,
                        last ? afterBreak : start + static_cast<std::size_t>(row.textLength())};
            }
            case QAccessible::CharBoundary:
                return {offset, std::min(offset + 1, count)};
            case QAccessible::WordBoundary:
            case QAccessible::SentenceBoundary:
                break;
        }
        if (offset == lineEnd) {
            return {lineEnd, afterBreak};
        }
        // As QAccessibleTextInterface's own lookup does it, within the one line.
        const QString text = v.lineText(line);
        QTextBoundaryFinder finder(boundary == QAccessible::WordBoundary
                                       ? QTextBoundaryFinder::Word
                                       : QTextBoundaryFinder::Sentence,
                                   text);
        const auto items = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
        finder.setPosition(static_cast<qsizetype>(offset - lineStart));
        do {
            if (finder.boundaryReasons() & items) {
                break;
            }
        } while (finder.toPreviousBoundary() > 0);
        const qsizetype start = std::max<qsizetype>(finder.position(), 0);
        qsizetype end = text.size();
        for (qsizetype next = finder.toNextBoundary(); next >= 0 && next < text.size();
             next = finder.toNextBoundary()) {
            if (finder.boundaryReasons() & items) {
                end = next;
                break;
            }
        }
        return {lineStart + static_cast<std::size_t>(start),
                lineStart + static_cast<std::size_t>(end)};
    }
};

QAccessibleInterface* createLogViewAccessible(const QString& key, QObject* object) {
    return LogViewAccessible::create(key, object);
}

}  // namespace quorvane::app
