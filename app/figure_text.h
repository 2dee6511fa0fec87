#pragma once

#include <QString>

// The text of a money figure, as the windows show it and the overview's file holds it.
namespace quorvane::app {

// The figure as the main window's labels show it: shoplog::formatFigure with the locale's group
// separator, right-aligned in a field of 100 characters and followed by " Credits".
QString figureText(long double value);

// figureText without the field's padding, as the overview shows it.
QString trimmedFigureText(long double value);

// The whole number alone, without separators, padding or unit: for files.
QString plainFigureText(long double value);

}  // namespace quorvane::app
