/*
 * Turns wheel, key, mouse and screen reader input into a top row and a pair of offsets, the anchor
 * and the cursor, and paints from them. Scrolling goes through setTop, and cursor moves through
 * moveCursorTo, which sets the selection and then scrolls to the cursor. New or changed lines go
 * to the layout first; the cached last top row is dropped next, and only then are the top row and
 * the selection worked out, since both are measured against the new lines. Whether the view
 * follows the end is noted after each such step and decides where the next change or resize leaves
 * the top row.
 */
#include "app/log_view.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "app/log_view_accessible.h"
#include "app/window_texts.h"

namespace quorvane::app {
namespace {

// Space between the frame and the text, as a plain-text edit leaves it.
constexpr int kMarginX = 4;
constexpr int kMarginY = 2;
// The pause between two scrolling steps while a drag is held beyond the edge: 50 ms makes about
// twenty steps a second.
constexpr int kDragScrollMs = 50;

// A screen reader is told the texts themselves only while they are small; for a large text it
// is told that the shown text changed and asks for what it reads.
constexpr std::size_t kTellTextUpTo = 64 * 1024;

}  // namespace

// What screen readers read of the view, and the few things they may ask of it.
class LogView::TextAccess final : public LogTextAccess {
  public:
    // Keeps a reference only: the view owns this object through access_, so the two go together.
    explicit TextAccess(LogView& view) : view_(view) {}

    const RowLayout& layout() const override { return view_.layout_; }
    std::size_t anchor() const override { return view_.anchor_; }
    std::size_t cursor() const override { return view_.cursor_; }
    // Sets both ends without scrolling, unlike placeCursor, which drops the selection and brings
    // the cursor on screen.
    void select(std::size_t anchor, std::size_t cursor) override {
        view_.setSelection(anchor, cursor);
    }
    void placeCursor(std::size_t offset) override { view_.moveCursorTo(offset, false); }
    void scrollTo(std::size_t offset) override { view_.ensureVisible(offset); }
    std::optional<QRect> characterRect(std::size_t offset) const override {
        return view_.rectOf(offset);
    }
    std::optional<std::size_t> offsetAt(QPoint point) const override {
        // The view's own offsetAt maps points outside the text to the nearest row or end, as
        // dragging needs; here such a point has no character.
        if (!view_.textArea().contains(point)) {
            return std::nullopt;
        }
        return view_.offsetAt(point);
    }

  private:
    LogView& view_;
};

// Qt asks this factory about objects of other classes too; null leaves those to the other
// factories.
QAccessibleInterface* LogView::createAccessible(const QString& key, QObject* object) {
    Q_UNUSED(key);
    if (auto* view = qobject_cast<LogView*>(object)) {
        return createLogViewAccessible(view, *view->access_);
    }
    return nullptr;
}

LogView::LogView(QWidget* parent) : QFrame(parent), access_(std::make_unique<TextAccess>(*this)) {
    // A static initialiser runs once in the process, so the factory is installed once however many
    // views are created.
    static const bool factoryInstalled = (QAccessible::installFactory(&createAccessible), true);
    Q_UNUSED(factoryInstalled);

    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    createMenu();
    // Gives the layout its font and width before anything is measured; followingEnd_ starts out
    // true, so this takes the top from maxTop().
    relayout();
}

// Defined here, where TextAccess is complete: the header only declares it, and unique_ptr needs
// the full type to delete it.
LogView::~LogView() = default;

void LogView::createMenu() {
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("logMenu"));
    copyAction_ = menu_->addAction(QString(), this, [this] { copy(); });
    copyAction_->setObjectName(QStringLiteral("copyAction"));
    // Shown beside the entries; the keys themselves are taken by keyPressEvent.
    copyAction_->setShortcut(QKeySequence::Copy);
    // Keeps the shortcut to the menu that holds the action, so that it does not compete for the
    // key across the window.
    copyAction_->setShortcutContext(Qt::WidgetShortcut);
    menu_->addSeparator();
    selectAllAction_ = menu_->addAction(QString(), this, [this] { selectAll(); });
    selectAllAction_->setObjectName(QStringLiteral("selectAllAction"));
    selectAllAction_->setShortcut(QKeySequence::SelectAll);
    selectAllAction_->setShortcutContext(Qt::WidgetShortcut);
    // The enabled states are worked out as the menu opens, so changes of the selection or the
    // lines need not keep them up to date.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        copyAction_->setEnabled(anchor_ != cursor_);
        selectAllAction_->setEnabled(layout_.characterCount() > 0);
    });
    // The entries were added with empty texts; they get them here, and again at each change of
    // language.
    retranslate();
}

void LogView::retranslate() {
    copyAction_->setText(texts::copyCommand());
    selectAllAction_->setText(texts::selectAllCommand());
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    menu_->popup(event->globalPos());
    event->accept();
}

void LogView::setLines(std::shared_ptr<const shoplog::LogSequence> lines, Start start) {
    layout_.setLines(std::move(lines));
    // The cached value belongs to the old lines and must go before maxTop() is asked below.
    maxTop_.reset();
    top_ = start == Start::End ? maxTop() : RowPos{};
    // Lines shown from the top count as showing the end too when they all fit, and the view then
    // follows lines added later.
    noteWhetherAtEnd();
    goalX_.reset();
    // Read before both offsets go to 0, so that listeners hear of a selection that is lost; the
    // signal waits until the new state is complete.
    const bool hadSelection = anchor_ != cursor_;
    anchor_ = cursor_ = 0;
    notifyTextChanged();
    if (hadSelection) {
        emit selectionChanged();
    }
    update();
}

void LogView::linesChanged(const shoplog::LinesChange& change) {
    layout_.linesChanged(change);
    // The layout must know the new lines and the old cache must be gone before the next two calls,
    // which clamp rows and offsets to what is there now.
    maxTop_.reset();
    keepTopAcross(change);
    keepSelectionAcross(change);
    update();
}

void LogView::keepTopAcross(const shoplog::LinesChange& change) {
    // This is still the answer from before the change: asking anew here would compare the old top
    // with the longer text and stop following.
    if (followingEnd_) {
        top_ = maxTop();
        return;
    }
    // A top line replaced by one in its place keeps its row (a line the game is still writing
    // grows at its end); one that went shows the start of the line after it.
    const bool gone = top_.line >= change.firstLine &&
                      top_.line - change.firstLine >= change.insertedLines &&
                      top_.line < change.firstLine + change.removedLines;
    top_ = gone ? RowPos{lineAfter(change, top_.line), 0, 0}
                : RowPos{lineAfter(change, top_.line), top_.piece, top_.row};
    // A replaced line may have fewer rows than the old one, so the position is first clamped to a
    // row that exists and then held at the last top.
    top_ = std::min(layout_.clamped(top_), maxTop());
    noteWhetherAtEnd();
}

// Carries both ends over to the new lines by offset, capped at the new character count. The
// selection is not scrolled to, so the top chosen by keepTopAcross stands.
void LogView::keepSelectionAcross(const shoplog::LinesChange& change) {
    const std::size_t count = layout_.characterCount();
    const std::size_t anchor = std::min(offsetAfter(change, anchor_), count);
    const std::size_t cursor = std::min(offsetAfter(change, cursor_), count);
    // Compares the ends in order. With nothing selected both are the cursor, so a cursor pushed
    // along by lines inserted before it counts as moved.
    const bool selectionMoved = std::minmax(anchor, cursor) != std::minmax(anchor_, cursor_);
    anchor_ = anchor;
    cursor_ = cursor;
    // A pure insertion can be told as just the new text; with bytes removed, the old and new texts
    // are compared instead.
    if (change.removedBytes == 0) {
        notifyInserted(change.firstByte, change.insertedBytes);
    } else {
        notifyTextChanged();
    }
    if (selectionMoved) {
        emit selectionChanged();
    }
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
    return layout_.lineText(i);
}

QString LogView::text() const {
    return layout_.textRange(0, layout_.characterCount());
}

QString LogView::selectedText() const {
    return layout_.textRange(std::min(anchor_, cursor_), std::max(anchor_, cursor_));
}

void LogView::selectAll() {
    setSelection(0, layout_.characterCount());
}

void LogView::copy() {
    if (anchor_ != cursor_) {
        QGuiApplication::clipboard()->setText(selectedText());
    }
}

int LogView::topRow() const {
    return lineCount() == 0 ? 0 : layout_.rowInLine(top_);
}

int LogView::rowCount(std::size_t i) const {
    if (i >= lineCount()) {
        return 0;
    }
    return layout_.rowCount(i);
}

RowPos LogView::maxTop() const {
    if (!maxTop_) {
        maxTop_ = layout_.moved(layout_.lastRow(), -(visibleRows() - 1));
    }
    return *maxTop_;
}

int LogView::visibleRows() const {
    // Counts whole rows only, and at least one, so that a view lower than a row can still scroll
    // and page.
    return std::max(1, textArea().height() / layout_.rowHeight());
}

QRect LogView::textArea() const {
    return contentsRect().adjusted(kMarginX, kMarginY, -kMarginX, -kMarginY);
}

// Positive rows go towards the end. setTop holds the result at the last top.
void LogView::scrollRows(long rows) {
    setTop(layout_.moved(top_, rows));
}

void LogView::setTop(RowPos top) {
    top = std::min(top, maxTop());
    if (top != top_) {
        top_ = top;
        update();
    }
    // Runs even when the top stayed, so followingEnd_ is right after each scroll: scrolling up
    // stops following, and reaching the end starts it again.
    noteWhetherAtEnd();
}

// Scrolls as little as it can: a row above the view becomes the top row, one below becomes the
// last whole row, and one already on screen moves nothing.
void LogView::ensureVisible(std::size_t offset) {
    const RowPos pos = layout_.rowOf(offset);
    const int rows = visibleRows();
    if (pos < top_) {
        setTop(pos);
    } else if (layout_.rowsBetween(top_, pos, rows) >= rows) {
        setTop(layout_.moved(pos, -(rows - 1)));
    }
}

void LogView::relayout() {
    // Keep the first character on screen in place across a change of width or font.
    const std::size_t topOffset = lineCount() == 0 ? 0 : layout_.rowStart(top_);
    // topOffset had to be read before this: top_ names a row of the old wrapping, while a
    // character offset holds across a new one.
    layout_.setFormat(font(), this, textArea().width());
    maxTop_.reset();
    top_ = layout_.rowOf(topOffset);
    // followingEnd_ is still the value from before the new format, so a view at the end stays
    // there however the lines now wrap.
    top_ = followingEnd_ ? maxTop() : std::min(top_, maxTop());
    noteWhetherAtEnd();
    update();
}

std::size_t LogView::offsetAt(QPoint point) const {
    if (lineCount() == 0) {
        return 0;
    }
    const QRect area = textArea();
    const int rowHeight = layout_.rowHeight();
    const int dy = point.y() - area.top();
    // Rounds away from zero above the text, so that the first pixel above counts as a whole row:
    // at a row height of 16, dy -1 and -16 give -1, and -17 gives -2. Plain division would give 0
    // for -1, and a drag just above the edge would not scroll.
    const long rows = dy >= 0 ? dy / rowHeight : -((-dy + rowHeight - 1) / rowHeight);
    long done = 0;
    const RowPos pos = layout_.moved(top_, rows, &done);
    // Fewer rows were there than asked for, so the point lies before the first row or after the
    // last and maps to that end of the text.
    if (done < std::labs(rows)) {
        return rows < 0 ? 0 : layout_.characterCount();
    }
    return layout_.offsetAtX(pos, point.x() - area.left());
}

std::optional<QRect> LogView::rectOf(std::size_t offset) const {
    const QRect area = textArea();
    const int rowHeight = layout_.rowHeight();
    if (lineCount() == 0) {
        return QRect(area.left(), area.top(), 1, rowHeight);
    }
    const RowPos pos = layout_.rowOf(offset);
    const int rows = visibleRows();
    if (pos < top_) {
        return std::nullopt;
    }
    const long above = layout_.rowsBetween(top_, pos, rows + 1);
    // One row more than visibleRows() is let through, for the row that may be partly shown at the
    // bottom edge.
    if (above > rows) {
        return std::nullopt;
    }
    const qreal x = layout_.xOf(pos, offset);
    const std::size_t lineEnd = layout_.lineStart(pos.line) + layout_.lineLength(pos.line);
    // The end of a line has no character to measure, so it gets a width of one pixel; the max
    // below keeps other widths from falling under that.
    const qreal next = offset < lineEnd ? layout_.xOf(pos, offset + 1) : x + 1;
    return QRect(area.left() + static_cast<int>(x),
                 area.top() + static_cast<int>(above) * rowHeight,
                 std::max(1, static_cast<int>(next - x)), rowHeight);
}

void LogView::moveCursorTo(std::size_t offset, bool keepAnchor) {
    setSelection(keepAnchor ? anchor_ : offset, offset);
    // Uses cursor_, not offset, because setSelection may have capped it at the end of the text.
    ensureVisible(cursor_);
}

// Both ends may be past the end and are capped first. An unchanged pair returns early, without
// repaint, events or signal.
void LogView::setSelection(std::size_t anchor, std::size_t cursor) {
    anchor = std::min(anchor, layout_.characterCount());
    cursor = std::min(cursor, layout_.characterCount());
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
        // Going from anchor 3 and cursor 8 to anchor 8 and cursor 3 leaves the same range, so
        // screen readers hear of the cursor only; the signal below is sent either way.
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
    const RowPos from = layout_.rowOf(cursor_);
    // The first vertical move fixes the column in pixels, and later ones reuse it, so passing
    // through a short row does not pull the cursor left for good.
    if (!goalX_) {
        goalX_ = static_cast<int>(layout_.xOf(from, cursor_));
    }
    const int goalX = *goalX_;
    long done = 0;
    const RowPos to = layout_.moved(from, rows, &done);
    std::size_t offset = 0;
    // A move past the first or last row goes to the very start or end of the text rather than
    // staying in its column.
    if (done < std::labs(rows)) {
        offset = rows < 0 ? 0 : layout_.characterCount();
    } else {
        offset = layout_.offsetAtX(to, goalX);
    }
    moveCursorTo(offset, keepAnchor);
    goalX_ = goalX;
}

bool LogView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys the view handles itself win over the window's shortcuts while it has focus.
        auto* key = static_cast<QKeyEvent*>(event);
        // Relies on Qt numbering Home, End, the four arrows, PageUp and PageDown in one unbroken
        // run. Combinations with Alt are left to the window.
        const bool cursorKey = key->key() >= Qt::Key_Home && key->key() <= Qt::Key_PageDown &&
                               !key->modifiers().testFlag(Qt::AltModifier);
        if (cursorKey || key->matches(QKeySequence::Copy) ||
            key->matches(QKeySequence::SelectAll)) {
            // Accepting the override makes Qt deliver the key as an ordinary key press, which
            // keyPressEvent then handles.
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

    RowLayout::Marks marks;
    marks.selectionStart = std::min(anchor_, cursor_);
    marks.selectionEnd = std::max(anchor_, cursor_);
    marks.selected.setBackground(palette().brush(QPalette::Highlight));
    marks.selected.setForeground(palette().brush(QPalette::HighlightedText));
    // The cursor is marked only with focus, which is why both focus handlers ask for a repaint.
    if (hasFocus()) {
        marks.cursor = cursor_;
    }
    layout_.draw(painter, area.topLeft(), top_, contents.bottom(), marks);
    // Without lines there is no row for the layout to mark, so the cursor is drawn here at the
    // start of the text area.
    if (marks.cursor && lineCount() == 0) {
        painter.fillRect(QRect(area.left(), area.top(), 1, layout_.rowHeight()), palette().text());
    }
    // The clip kept the text off the frame and must go before the frame itself is drawn.
    painter.setClipping(false);
    drawFrame(&painter);
    layout_.prune(top_, visibleRows());
}

void LogView::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // Only a new width wraps lines anew. A new height just changes how many rows fit, so dropping
    // the cached last top is enough.
    if (std::max(1, textArea().width()) != layout_.width()) {
        relayout();
    } else {
        maxTop_.reset();
        top_ = followingEnd_ ? maxTop() : std::min(top_, maxTop());
        noteWhetherAtEnd();
    }
}

void LogView::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    // A new style may change the font or the frame's width, and with them the wrapping.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        relayout();
    }
}

// Tells whether the key was a cursor key and was handled. Each move is tried with its selecting
// twin, and keep says which matched: true leaves the anchor where it is.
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
        // Scrolling first lets the cursor keep its place on screen as it moves by the same number
        // of rows. Near the end the view stops while the cursor still goes on.
        scrollRows(static_cast<long>(page));
        moveCursorRows(static_cast<long>(page), keep);
    } else if (is(QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, &keep)) {
        scrollRows(-static_cast<long>(page));
        moveCursorRows(-static_cast<long>(page), keep);
    } else if (is(QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, &keep)) {
        moveCursorTo(std::min(cursor_ + 1, layout_.characterCount()), keep);
    } else if (is(QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, &keep)) {
        // The offset is unsigned, so 0 must not be decremented.
        moveCursorTo(cursor_ == 0 ? 0 : cursor_ - 1, keep);
    } else if (is(QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, &keep)) {
        moveCursorTo(layout_.nextWord(cursor_), keep);
    } else if (is(QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, &keep)) {
        moveCursorTo(layout_.previousWord(cursor_), keep);
    } else if (is(QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, &keep)) {
        // Start and end are those of the display row, so in a wrapped line the cursor stays within
        // the row it is on.
        moveCursorTo(layout_.rowStart(layout_.rowOf(cursor_)), keep);
    } else if (is(QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, &keep)) {
        moveCursorTo(layout_.rowCursorEnd(layout_.rowOf(cursor_)), keep);
    } else if (is(QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument,
                  &keep)) {
        moveCursorTo(0, keep);
    } else if (is(QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, &keep)) {
        moveCursorTo(layout_.characterCount(), keep);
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
    // The modifiers must be Ctrl alone; this is tested before the cursor keys so that they do not
    // take the arrow.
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
        // Positive deltas mean towards the start, hence the minus. At a row height of 16, two
        // deltas of 10 scroll one row up and leave 4 pixels for the next event.
        rows = -(wheelPixels_ / layout_.rowHeight());
        wheelPixels_ %= layout_.rowHeight();
    } else {
        // Whole notches move wheelScrollLines rows; finer wheels add up to them.
        wheelAngle_ += event->angleDelta().y() * QApplication::wheelScrollLines();
        // One notch of 120 at 3 lines makes 360 and so 3 rows. A finer wheel sending 15 adds 45
        // each time: the third event reaches 135, scrolls one row and leaves 15.
        rows = -(wheelAngle_ / QWheelEvent::DefaultDeltasPerStep);
        wheelAngle_ %= QWheelEvent::DefaultDeltasPerStep;
    }
    scrollRows(rows);
    event->accept();
}

void LogView::mousePressEvent(QMouseEvent* event) {
    // Other buttons leave the selection alone, so the context menu can still copy it.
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
        // Starting a running timer again would begin its wait anew, and steady mouse movement
        // could put off the next step.
        if (!dragTimer_.isActive()) {
            dragTimer_.start(kDragScrollMs, this);
        }
    } else {
        dragTimer_.stop();
    }
    // The scrolling comes from here: offsetAt gives a row beyond the edge and moveCursorTo brings
    // it on screen, so a pointer further out scrolls more rows a step.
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
    // Only platforms with a separate mouse selection, such as X11, take the text here; the
    // ordinary clipboard changes only through copy().
    if (anchor_ != cursor_ && clipboard->supportsSelection()) {
        clipboard->setText(selectedText(), QClipboard::Selection);
    }
}

void LogView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || lineCount() == 0) {
        QFrame::mouseDoubleClickEvent(event);
        return;
    }
    // Puts the anchor at the word's start and the cursor at its end. dragging_ is not set, so
    // moving the mouse afterwards does not alter the selection.
    const auto [from, to] = layout_.wordAt(offsetAt(event->position().toPoint()));
    setSelection(from, to);
}

void LogView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != dragTimer_.timerId()) {
        QFrame::timerEvent(event);
        return;
    }
    // The mouse may be still, so the drag is repeated at its last point, which now lies over other
    // rows.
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
        // Nobody listens, so no copy is kept. The next change told to a screen reader then finds
        // no earlier text and is sent as a change of what is shown.
        toldText_.reset();
        return;
    }
    std::optional<QString> now;
    if (lines()->byteCount() <= kTellTextUpTo) {
        now = text();
    }
    // An exact update needs both the old and the new text; if either is absent, the reader is only
    // told to look again.
    if (!toldText_ || !now) {
        QAccessibleEvent changed(this, QAccessible::VisibleDataChanged);
        QAccessible::updateAccessibility(&changed);
    } else if (*toldText_ != *now) {
        QAccessibleTextUpdateEvent updated(this, 0, *toldText_, *now);
        QAccessible::updateAccessibility(&updated);
    }
    toldText_ = std::move(now);
}

// toldText_ must be the text before the insertion; without it, or once the text is too large,
// notifyTextChanged takes over. The byte position is used as an offset into text() without
// conversion.
void LogView::notifyInserted(std::size_t at, std::size_t length) {
    if (!QAccessible::isActive() || !toldText_ || lines()->byteCount() > kTellTextUpTo) {
        notifyTextChanged();
        return;
    }
    // Offsets of text(), which has no break after its last line: the break of the line before
    // belongs to what was inserted at the end.
    const std::size_t count = layout_.characterCount();
    // Take "a" with "b" added as a second line: at and length are 2 and the new text has 3
    // characters. As 2 + 2 is more than 3, start becomes 1 and the inserted text is the break and
    // "b".
    const std::size_t start = std::min(at == 0 || at + length <= count ? at : at - 1, count);
    const QString inserted = layout_.textRange(start, std::min(start + length, count));
    if (!inserted.isEmpty()) {
        QAccessibleTextInsertEvent event(this, accessibleOffset(start), inserted);
        QAccessible::updateAccessibility(&event);
    }
    toldText_ = text();
}

}  // namespace quorvane::app
