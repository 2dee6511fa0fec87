/*
 * Runs the program's modal message boxes, file dialogs, text question and about boxes with Qt
 * Widgets. A call builds its dialog from the request, blocks in a nested event loop until the user
 * answers, and hands any answer back; nothing is kept between calls. Both plain message boxes
 * share one helper, and both file dialogs end in another that turns a cancel into nullopt.
 */
#include "app/dialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include "app/window_texts.h"

namespace quorvane::app {

namespace {

void runMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, texts::programName(), text, QMessageBox::Ok, parent);
    // Texts hold names and paths from outside; never let Qt take them for markup.
    box.setTextFormat(Qt::PlainText);
    // The box needs its size before it is moved, as the centring reckons from its frame; without a
    // primary screen Qt places it.
    box.adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = box.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        box.move(frame.topLeft());
    }
    box.exec();
}

// Matches name in any letter case, for file systems that are case-sensitive. Windows' own file
// dialog knows no brackets in a pattern, and matches without regard to case by itself.
QString anyCasePattern(const QString& name) {
#ifdef _WIN32
    return name;
#else
    QString pattern;
    // "Ab1.exe" gives "[Aa][Bb]1.[Ee][Xx][Ee]": digits and the dot have no case and pass
    // unchanged.
    for (const QChar c : name) {
        if (c.isLetter()) {
            pattern += QLatin1Char('[') + c.toUpper() + c.toLower() + QLatin1Char(']');
        } else {
            pattern += c;
        }
    }
    return pattern;
#endif
}

// Shows the dialog, resizable; the chosen file's path with '/' separators, or nullopt.
std::optional<QString> chosenFile(QFileDialog& dialog) {
    dialog.setSizeGripEnabled(true);
    // The test for an empty list keeps constFirst from being called on nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return QDir::fromNativeSeparators(dialog.selectedFiles().constFirst());
}

}  // namespace

QString errorBoxText(const QString& message) {
    // "Disk gone" gains a full stop, as 'e' sorts after '.'; "Gone!" and "(gone)" stay, as '!' and
    // ')' sort before it. Empty text is tested first because back() needs a character.
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) {
        return message + QLatin1Char('.');
    }
    return message;
}

void QtDialogs::showMessage(QWidget* parent, const QString& text) {
    runMessageBox(parent, QMessageBox::NoIcon, text);
}

void QtDialogs::showError(QWidget* parent, const QString& text) {
    runMessageBox(parent, QMessageBox::Critical, text);
}

std::optional<QString> QtDialogs::openFile(QWidget* parent, const OpenFileRequest& request) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The user may name a file that does not exist; only its folder matters.
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt reads the pattern between the round brackets; HideNameFilterDetails below keeps it out of
    // the shown filter.
    dialog.setNameFilter(request.filterTitle + QStringLiteral(" (") +
                         anyCasePattern(request.matchName) + QLatin1Char(')'));
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.startFolder.isEmpty()) {
        dialog.setDirectory(request.startFolder);
    }
    if (!request.foundFolders.isEmpty()) {
        // setSidebarUrls replaces the whole list, so the dialog's own places are fetched first and
        // the found folders put after them.
        QList<QUrl> places = dialog.sidebarUrls();
        for (const QString& folder : request.foundFolders) {
            places << QUrl::fromLocalFile(folder);
        }
        dialog.setSidebarUrls(places);
    }
    dialog.selectFile(request.fileName);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    return chosenFile(dialog);
}

std::optional<QString> QtDialogs::saveFile(QWidget* parent, const SaveFileRequest& request) {
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // "CSV" and "csv" give "CSV (*.csv)"; the default suffix then makes a typed "sales" into
    // "sales.csv".
    dialog.setNameFilter(request.filterTitle + QStringLiteral(" (*.") + request.defaultSuffix +
                         QLatin1Char(')'));
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.selectFile(request.fileName);
    return chosenFile(dialog);
}

std::optional<QString> QtDialogs::askText(QWidget* parent, const TextRequest& request) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(request.title);
    dialog.setLabelText(request.label);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(request.text);
    // An accepted empty edit returns an empty string, so callers can tell it from a cancel.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.textValue();
}

void QtDialogs::showAbout(QWidget* parent, const AboutRequest& request) {
    QMessageBox box(QMessageBox::Information, request.title, request.text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Without a window icon the box keeps its information icon.
    if (const QIcon icon = QApplication::windowIcon(); !icon.isNull()) {
        box.setIconPixmap(icon.pixmap(64, 64));
    }
    QPushButton* open = box.addButton(request.folderButton, QMessageBox::ActionRole);
    // The button opens the folder and leaves the box open; OK closes it.
    while (true) {
        // A press of either button ends exec, so the box has to be run again after the folder is
        // opened.
        box.exec();
        if (box.clickedButton() != open) {
            return;
        }
        QDesktopServices::openUrl(QUrl::fromLocalFile(request.folder));
    }
}

void QtDialogs::showAboutQt(QWidget* parent) {
    QMessageBox::aboutQt(parent, texts::programName());
}

}  // namespace quorvane::app
