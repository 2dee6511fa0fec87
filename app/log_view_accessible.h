#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <algorithm>
#include <climits>
#include <cstddef>
#include <optional>

class QAccessibleInterface;
class QWidget;

namespace quorvane::app {

class RowLayout;

// What a screen reader reads of a log view and may ask of it: its text and rows, the selection,
// and where characters are on screen. Offsets are those of the text the layout holds.
class LogTextAccess {
  public:
    virtual ~LogTextAccess() = default;

    // The text as shown, and its display rows.
    virtual const RowLayout& layout() const = 0;
    // Where the selection starts (its anchor) and where the cursor is; equal when nothing is
    // selected.
    virtual std::size_t anchor() const = 0;
    virtual std::size_t cursor() const = 0;
    // Selects [anchor, cursor), each held to the text, the cursor at the second.
    virtual void select(std::size_t anchor, std::size_t cursor) = 0;
    // Puts the cursor at offset with nothing selected, and scrolls it on screen.
    virtual void placeCursor(std::size_t offset) = 0;
    // Scrolls the view the least so that offset is on screen.
    virtual void scrollTo(std::size_t offset) = 0;
    // The box of the character at offset in the view's coordinates; none when it is off screen.
    virtual std::optional<QRect> characterRect(std::size_t offset) const = 0;
    // The offset nearest to point, in the view's coordinates; none outside the text.
    virtual std::optional<std::size_t> offsetAt(QPoint point) const = 0;
};

// What screen readers see of view: a read-only, multi-line text whose text is the lines joined
// by "\n", read and selected through access, which outlives the interface.
QAccessibleInterface* createLogViewAccessible(QWidget* view, LogTextAccess& access);

// A text offset as the accessibility interfaces take it, held to int's range.
inline int accessibleOffset(std::size_t value) {
    return static_cast<int>(std::min<std::size_t>(value, INT_MAX));
}

}  // namespace quorvane::app
