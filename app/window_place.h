#pragma once

#include <QList>
#include <QMargins>
#include <QRect>
#include <optional>

#include "settings/settings.h"

class QWidget;

// Where a window opens on the screens there are, so that all of it can be reached.
namespace quorvane::app {

// The client area a window of frame margins frame gets for the client area wanted, on screens
// whose available areas are given (the primary's first): on the screen that holds the largest
// part of the framed window, moved and shrunk so that the framed window lies within that
// screen's available area; centred on the primary screen, as large as fits, when no screen
// holds any of it. wanted itself where no screen is known.
QRect fittedGeometry(const QRect& wanted, const QMargins& frame, const QList<QRect>& screens);

// The available areas of this desktop's screens, the primary's first.
QList<QRect> availableScreenAreas();

// The frame margins of window, or, while it has no frame yet, those a title bar and a thin
// border would give it.
QMargins frameMarginsOf(const QWidget& window);

// The window's place as the settings keep it: its client area when not maximized.
settings::WindowPlace placeOf(const QWidget& window);

// Gives window its place, fitted to the screens there are, and its maximized state, before it
// is shown. Its minimum size shrinks to what fits.
void restorePlace(QWidget& window, const settings::WindowPlace& place);

// Fits the window, as it is, to the screens there are, before it is shown.
void fitToScreens(QWidget& window);

}  // namespace quorvane::app
