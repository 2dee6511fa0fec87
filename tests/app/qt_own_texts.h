#pragma once

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <memory>

#include "app/language.h"

namespace quorvane::testing {

// The texts of Qt's own that the program shows: a line edit's context menu (without the
// shortcuts), the labels and buttons of Qt's file dialog and of its save dialog, the button of
// a message box, and a shortcut as a menu shows it.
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
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    texts << buttons->button(QDialogButtonBox::Save)->text();
    const QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Ok);
    texts << box.button(QMessageBox::Ok)->text();
    texts << QKeySequence(Qt::CTRL | Qt::Key_U).toString(QKeySequence::NativeText);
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
    {"&Save", "S&peichern"},
    // The same word in both.
    {"OK", "OK"},
    {"Ctrl+U", "Strg+U"},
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
