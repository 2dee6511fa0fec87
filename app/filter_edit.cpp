/*
 * A line edit that cleans its input through a validator, which sees each edit before it takes
 * effect and may rewrite it. The accessible name and placeholder are set at construction and again
 * on each language change, so they follow a switch at run time.
 */
#include "app/filter_edit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QValidator>

#include "app/window_texts.h"

namespace quorvane::app {

namespace {

// Takes CR and LF out of every change typed, pasted or dropped into the edit.
class WithoutLineBreaks : public QValidator {
  public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override {
        if (!input.contains(QLatin1Char('\n')) && !input.contains(QLatin1Char('\r'))) {
            return Acceptable;
        }
        QString kept;
        kept.reserve(input.size());
        int cursor = position;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (input[i] == QLatin1Char('\n') || input[i] == QLatin1Char('\r')) {
                // Only breaks before the old cursor pull it back, so i is compared with the
                // unchanged position: "a\nb" with the cursor at 3 becomes "ab" with it at 2.
                cursor -= i < position ? 1 : 0;
            } else {
                kept += input[i];
            }
        }
        input = kept;
        position = cursor;
        return Acceptable;
    }
};

}  // namespace

FilterEdit::FilterEdit(QWidget* parent) : QLineEdit(parent) {
    retranslate();
    setClearButtonEnabled(true);
    setValidator(new WithoutLineBreaks(this));
}

void FilterEdit::retranslate() {
    setAccessibleName(texts::filterName());
    setPlaceholderText(texts::filterName());
}

void FilterEdit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QLineEdit::changeEvent(event);
}

void FilterEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        clear();
        // Accepted and kept from the base class, so this Escape does not go on to the parent,
        // where it could close a dialog.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace quorvane::app
