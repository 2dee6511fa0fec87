#pragma once

#include <QBasicTimer>
#include <QFrame>
#include <QString>
#include <cstddef>
#include <memory>
#include <optional>

#include "app/row_layout.h"
#include "shoplog/log_sequence.h"

class QAccessibleInterface;
class QAction;
class QMenu;

namespace quorvane::app {

// A read-only text view over shop logs: one logical row per log line, long lines wrapped at the
// view's width for display only, no scroll bars. It keeps the logs' bytes as they are and
// decodes and lays out only the rows on screen (RowLayout), so showing logs of any size, or a
// line of any length, costs as much as one screenful. Scrolls by wheel and keys, selects by mouse
// and keys, copies with Ctrl+C, and offers both in its context menu ("logMenu", with
// "copyAction" and "selectAllAction"). The lines may change while shown (linesChanged): the view
// then stays where it is, or follows the end when it was there.
class LogView : public QFrame {
    Q_OBJECT

  public:
    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

    // Where newly given lines are shown from.
    enum class Start { Top, End };

    // Shows the lines of a sequence (none for null) from its top or its end, with nothing
    // selected. The sequence may change while shown; linesChanged says how.
    void setLines(std::shared_ptr<const shoplog::LogSequence> lines, Start start = Start::Top);
    // The shown lines changed in place, as change says: the view keeps its top line (moved
    // with the lines above it) and the selection, unless it showed the end, which it then
    // follows.
    void linesChanged(const shoplog::LinesChange& change);
    // Shows no lines.
    void clear();
    // The lines shown; never null.
    std::shared_ptr<const shoplog::LogSequence> lines() const { return layout_.lines(); }
    // Whether the last row is on screen at the bottom (or all fits): the view follows the end.
    bool showsEnd() const { return followingEnd_; }

    // What the view shows, as a text view tells it (QPlainTextEdit's toPlainText and the like):
    // the window reads the line count; the rest is how tests and benchmarks see what a user sees,
    // kept here rather than reached for through the painted pixels.

    // The number of log lines shown, however they wrap.
    std::size_t lineCount() const { return layout_.lineCount(); }
    // Line i as Unicode; empty when i is out of range.
    QString lineText(std::size_t i) const;
    // All lines joined by "\n" (no line break after the last).
    QString text() const;
    // The selected part of text(); empty when nothing is selected.
    QString selectedText() const;
    // Selects all lines, leaving the view where it is.
    void selectAll();
    // Puts selectedText() on the clipboard; does nothing when nothing is selected.
    void copy();

    // The display rows line i takes at the current width (at least 1; 0 when out of range).
    // Lays out the whole line.
    int rowCount(std::size_t i) const;
    // The first line on screen, and which of its display rows is the top row of the view (which
    // lays out that line up to it). The window does not ask; the tests do, to tell that lines
    // coming or going leave the view where the user scrolled it.
    std::size_t topLine() const { return top_.line; }
    int topRow() const;

  signals:
    // The selection or the keyboard cursor moved.
    void selectionChanged();

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    class TextAccess;

    // Creates the accessible interface of a LogView, for QAccessible's factories.
    static QAccessibleInterface* createAccessible(const QString& key, QObject* object);

    RowPos maxTop() const;
    int visibleRows() const;
    QRect textArea() const;

    void scrollRows(long rows);
    void setTop(RowPos top);
    void ensureVisible(std::size_t offset);
    void relayout();
    void keepTopAcross(const shoplog::LinesChange& change);
    void keepSelectionAcross(const shoplog::LinesChange& change);

    std::size_t offsetAt(QPoint point) const;
    std::optional<QRect> rectOf(std::size_t offset) const;
    void moveCursorTo(std::size_t offset, bool keepAnchor);
    void setSelection(std::size_t anchor, std::size_t cursor);
    void moveCursorRows(long rows, bool keepAnchor);
    bool handleCursorKey(QKeyEvent* event);
    void dragTo(QPoint point);
    // Tells screen readers the text changed, from what they were told last.
    void notifyTextChanged();
    void notifyInserted(std::size_t at, std::size_t length);
    void noteWhetherAtEnd();

    void createMenu();
    void retranslate();

    RowLayout layout_;
    QMenu* menu_ = nullptr;
    QAction* copyAction_ = nullptr;
    QAction* selectAllAction_ = nullptr;
    std::unique_ptr<TextAccess> access_;
    // The text screen readers were told last, while it is small; null when too large to tell.
    std::optional<QString> toldText_ = QString();
    bool followingEnd_ = true;
    RowPos top_;
    std::size_t cursor_ = 0;
    std::size_t anchor_ = 0;
    std::optional<int> goalX_;
    mutable std::optional<RowPos> maxTop_;
    int wheelAngle_ = 0;
    int wheelPixels_ = 0;
    bool dragging_ = false;
    QPoint dragPoint_;
    QBasicTimer dragTimer_;
};

}  // namespace quorvane::app
