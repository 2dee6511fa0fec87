#pragma once

#include <QLabel>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <string>
#include <string_view>

#include "app/log_view.h"
#include "app/main_window.h"

namespace quorvane::testing {

// Selects list position row, as a click on an entry not selected before does.
inline void click(TForm1& form, int row) {
    form.ListChars->clearSelection();
    form.ListChars->setCurrentRow(row);
}

// The lines the text view shows, one per log line.
inline QStringList shownLines(const TForm1& form) {
    QStringList lines;
    for (std::size_t i = 0; i < form.MemoPlayershoplog->lineCount(); ++i) {
        lines << form.MemoPlayershoplog->lineText(i);
    }
    return lines;
}

// Income, org share and profit as the labels show them, without the field's padding.
inline QStringList figures(const TForm1& form) {
    return {form.LEinnahmen->text().trimmed(), form.LAndieorg->text().trimmed(),
            form.LGewinn->text().trimmed()};
}

// The settings file of a program that ran before on gameDir, followed by more sections.
inline std::string storedSettings(const std::string& gameDir, std::string_view more = {}) {
    return "[ProgrammIntern]\r\nFirstrun=0\r\n[AnarchyOnline]\r\nVerzeichnis=" + gameDir + "\r\n" +
           std::string(more);
}

}  // namespace quorvane::testing
