#include "app/filter_edit.h"

#include <QKeyEvent>

namespace quorvane::app {

FilterEdit::FilterEdit(QWidget* parent) : QLineEdit(parent) {
    setAccessibleName(QStringLiteral("Filter"));
    setPlaceholderText(QStringLiteral("Filter"));
    setClearButtonEnabled(true);
}

void FilterEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        clear();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace quorvane::app
