#pragma once

#include <QString>
#include <algorithm>
#include <climits>
#include <cstddef>

class QAccessibleInterface;
class QObject;

namespace quorvane::app {

// The accessibility factory for LogView: screen readers see a read-only, multi-line text whose
// text is the lines joined by "\n". Returns null for any other object.
QAccessibleInterface* createLogViewAccessible(const QString& key, QObject* object);

// A text offset as the accessibility interfaces take it, held to int's range.
inline int accessibleOffset(std::size_t value) {
    return static_cast<int>(std::min<std::size_t>(value, INT_MAX));
}

}  // namespace quorvane::app
