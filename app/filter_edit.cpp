#include "app/filter_edit.h"

#include <QKeyEvent>

#include "app/window_texts.h"

namespace quorvane::app {

FilterEdit::FilterEdit(QWidget* parent) : QLineEdit(parent) {
    setAccessibleName(texts::filterName());
    setPlaceholderText(texts::filterName());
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
