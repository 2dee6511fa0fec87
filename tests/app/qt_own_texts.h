#pragma once

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <memory>

#include "app/language.h"

namespace quorvane::testing {

// The texts of Qt's own that the program shows: a line edit's context menu (without the
// shortcuts), the labels and buttons of Qt's file dialog.
inline QStringList qtTexts() {
    QStringList texts;
    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            texts << action->text().section(u'\t', 0, 0);
        }
    }
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    for (const char* label : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
        texts << dialog.findChild<QLabel*>(label)->text();
    }
    const auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
    texts << buttons->button(QDialogButtonBox::Open)->text()
          << buttons->button(QDialogButtonBox::Cancel)->text();
    return texts;
}

// What qtTexts() gives in English, Qt's own language, and in German, from Qt's translations.
struct QtText {
    const char* english;
    const char* german;
};
inline constexpr QtText kQtTexts[] = {
    {"&Undo", "&Rückgängig"},
    {"&Redo", "Wieder&herstellen"},
    {"Cu&t", "&Ausschneiden"},
    {"&Copy", "&Kopieren"},
    {"&Paste", "Einf&ügen"},
    {"Delete", "Löschen"},
    {"Select All", "Alles auswählen"},
    {"Look in:", "Suchen in:"},
    {"File &name:", "Datei&name:"},
    {"Files of type:", "Dateien des Typs:"},
    {"&Open", "&Öffnen"},
    {"Cancel", "Abbrechen"},
};

// The texts of kQtTexts in language, German or English.
inline QStringList qtTextsIn(app::Language language) {
    QStringList texts;
    for (const QtText& text : kQtTexts) {
        texts << QString::fromUtf8(language == app::Language::German ? text.german : text.english);
    }
    return texts;
}

}  // namespace quorvane::testing
