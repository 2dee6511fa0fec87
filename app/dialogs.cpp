#include "app/dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

#include "app/window_texts.h"

namespace quorvane::app {

namespace {

void runMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, texts::programName(), text, QMessageBox::Ok, parent);
    // Texts hold names and paths from outside; never let Qt take them for markup.
    box.setTextFormat(Qt::PlainText);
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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return QDir::fromNativeSeparators(dialog.selectedFiles().constFirst());
}

}  // namespace

QString errorBoxText(const QString& message) {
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
    dialog.setNameFilter(request.filterTitle + QStringLiteral(" (") +
                         anyCasePattern(request.matchName) + QLatin1Char(')'));
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.selectFile(request.fileName);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    return chosenFile(dialog);
}

std::optional<QString> QtDialogs::saveFile(QWidget* parent, const SaveFileRequest& request) {
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(request.filterTitle + QStringLiteral(" (*.") + request.defaultSuffix +
                         QLatin1Char(')'));
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.selectFile(request.fileName);
    return chosenFile(dialog);
}

}  // namespace quorvane::app
