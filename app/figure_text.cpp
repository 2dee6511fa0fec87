/*
 * Turns money figures into text through one shared formatter, grouped by the current default
 * locale for display and ungrouped for files.
 */
#include "app/figure_text.h"

#include <QLocale>
#include <string>

#include "shoplog/figures.h"

namespace quorvane::app {

QString figureText(long double value) {
    const std::string separator = QLocale().groupSeparator().toStdString();
    return QString::fromStdString(shoplog::formatFigure(value, separator));
}

QString trimmedFigureText(long double value) {
    return figureText(value).trimmed();
}

QString plainFigureText(long double value) {
    QString text = QString::fromStdString(shoplog::formatFigure(value, "")).trimmed();
    // The unit is cut by length, so trailing padding must be gone first.
    text.chop(static_cast<qsizetype>(shoplog::kCreditsUnit.size()));
    return text;
}

}  // namespace quorvane::app
