#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace quorvane::app {

// What the game-folder dialog asks for.
struct OpenFileRequest {
    QString filterTitle;    // "Anarchy Online"
    QString fileName;       // the name the file-name box starts with
    QString defaultSuffix;  // "exe"
    QString matchName;      // the only file name shown, in any letter case
    // The folder the dialog opens in, with '/' separators; empty: where the system opens it.
    QString startFolder;
    // The game folders found at the usual places, offered beside the dialog's own places.
    QStringList foundFolders;
};

// What a file-save dialog asks for.
struct SaveFileRequest {
    QString title;          // the dialog's title
    QString filterTitle;    // "CSV"
    QString fileName;       // the name the file-name box starts with
    QString defaultSuffix;  // "csv", also the only files shown
};

// What the question for a text asks.
struct TextRequest {
    QString title;  // the dialog's title
    QString label;  // the caption above the edit
    QString text;   // what the edit starts with, all of it selected
};

// What the program's about box shows.
struct AboutRequest {
    QString title;         // the box's title
    QString text;          // plain text: the version, the licences, the settings file's path
    QString folder;        // the folder the button opens, in the platform's form
    QString folderButton;  // the button's caption
};

// Every modal question the window asks goes through here, so tests can answer them.
class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // A program message: title "Quorvane", no icon, one OK button, centred on the screen.
    virtual void showMessage(QWidget* parent, const QString& text) = 0;
    // An error box: stop icon, one OK button, title "Quorvane"; text as given.
    virtual void showError(QWidget* parent, const QString& text) = 0;
    // The file-open dialog; the chosen file's path with '/' separators, or nullopt on cancel.
    virtual std::optional<QString> openFile(QWidget* parent, const OpenFileRequest& request) = 0;
    // The file-save dialog, asking before it replaces a file; the chosen path with '/'
    // separators, or nullopt on cancel.
    virtual std::optional<QString> saveFile(QWidget* parent, const SaveFileRequest& request) = 0;
    // A one-line text, with OK and Cancel; the text as typed, or nullopt on cancel.
    virtual std::optional<QString> askText(QWidget* parent, const TextRequest& request) = 0;
    // The about box: its text, an OK button and one that opens request.folder in the system's
    // file manager, as often as it is pressed.
    virtual void showAbout(QWidget* parent, const AboutRequest& request) = 0;
    // Qt's own about box.
    virtual void showAboutQt(QWidget* parent) = 0;
};

// The real dialogs.
class QtDialogs : public Dialogs {
  public:
    void showMessage(QWidget* parent, const QString& text) override;
    void showError(QWidget* parent, const QString& text) override;
    std::optional<QString> openFile(QWidget* parent, const OpenFileRequest& request) override;
    std::optional<QString> saveFile(QWidget* parent, const SaveFileRequest& request) override;
    std::optional<QString> askText(QWidget* parent, const TextRequest& request) override;
    void showAbout(QWidget* parent, const AboutRequest& request) override;
    void showAboutQt(QWidget* parent) override;
};

// The error box's text: the error's text with a full stop added, unless it ends in "." or a
// character that sorts before it.
QString errorBoxText(const QString& message);

}  // namespace quorvane::app
