#pragma once

#include <QString>
#include <QStringList>

// Every text the windows show the user, one function each, in the language of the translators
// installed (app/language.h): the German written here, or the English of
// translations/quorvane_en.ts. What is no word of either language (names, the initial figure
// captions, the framework's error texts; docs/compatibility.md) is the same in both. The names of
// the game's files are the game's and not here; the error texts the core throws come with the
// error.
namespace quorvane::app::texts {

// The program's name: the main window's title and the title of every message box.
QString programName();

// The menus and their commands; "&" marks the mnemonic.
QString fileMenu();
QString quitCommand();
QString optionsMenu();
QString gameFolderCommand();
// The switch of the desktop notifications, and its tool tip where they cannot be told: no
// session bus, no notification service on it, or the reason the service gave for a failure.
QString notifyCommand();
QString noSessionBus();
QString noNotificationService();
QString notificationFailed(const QString& reason);
// A notification's action, also the tray menu's command that shows the window; the tray menu's
// command that turns the notifications off.
QString showNotificationAction();
QString turnNotificationsOff();
// The title of a notification of several sales: their count and the credits' figure text; one
// sale is told in the singular.
QString salesSummary(qint64 sales, const QString& credits);
// The status line, and the start's notification, of what sold since the last start; one sale is
// told in the singular.
QString sinceLastStart(qint64 sales, const QString& credits);
QString viewMenu();
QString overviewCommand();
// The submenu of the view menu that chooses the language (app/language.h names its entries).
QString languageMenu();
QString helpMenu();
QString aboutCommand();
QString aboutQtCommand();

// The context menus: the log view's, with the keys Qt gives them, and the list's.
QString copyCommand();
QString selectAllCommand();
QString renameCommand();
// The question for a character's new name: its title (its caption is nameCaption()).
QString renameTitle();

// The about box: its text (version is the program's, qtVersion the Qt it runs on, settingsFile
// the settings file's full path) and the button that opens the settings file's folder.
QString aboutText(const QString& version, const QString& qtVersion, const QString& settingsFile);
QString openSettingsFolderButton();

// The captions beside the controls, also the controls' accessible names.
QString orgTaxCaption();
QString percentCaption();
QString nameCaption();
QString renameButton();
QString incomeCaption();
QString orgShareCaption();
QString profitCaption();
// What the three figure labels show until the first figures are set.
QString initialIncome();
QString initialOrgShare();
QString initialProfit();

// The accessible names of the list and the log view, and the filter's name and placeholder.
QString characterListName();
QString logViewName();
QString filterName();

// The list's last entry, which shows every log; and the overview's row of logs that belong to
// no listed character.
QString allEntry();
QString othersEntry();
// "Alle" in every language: a character the user gave this name shows every log when clicked,
// as that entry did in the original program (docs/compatibility.md).
QString allLogsName();
// The line shown for a character without a log; entry is the character's list entry.
QString noSalesNotice(const QString& entry);
// The list's tool tip and accessible description: folder is the Prefs tree in use, the full path
// in the platform's form.
QString charactersFrom(const QString& folder);
// A line more of it for each folder passed over in choosing the tree, as it did not answer in
// time.
QString passedOverNotAnswering(const QString& folder);

// The program's messages.
QString pickGameFolder();
QString firstRunCancelled();
QString noGameFolderYet();
QString gameFolderCommandCancelled();
QString nameWithLineBreak();
QString folderWithLineBreak();
// The progress dialog of a long scan.
QString scanProgress();
// A second start on settings whose running copy does not answer: the settings file and its lock.
QString otherCopyNotAnswering(const QString& settingsFile, const QString& lockFile);
// A second start on settings whose running copy it would ask at a place another user holds
// (app/front_request.h): the settings file, the place found, and that user.
QString otherCopyPlaceOfAnotherUser(const QString& settingsFile, const QString& place,
                                    const QString& user);
// The same of a copy on this computer that holds the lock and still runs: its process id, and no
// word of deleting the lock.
QString runningCopyNotAnswering(const QString& settingsFile, qint64 processId);
// The errors the window itself finds, in the framework's English as the errors the core throws
// (docs/compatibility.md): a list position outside the list.
QString listIndexOutOfBounds(int index);

// The game-folder dialog: its filter's title and the name its file-name box starts with.
QString gameFolderFilterTitle();
QString gameFolderInitialName();

// The overview: its title (also the table's accessible name), its column headers in column
// order, the save button, and the save dialog's title, filter title and first file name.
QString overviewTitle();
// The overview's title while the filter holds filter.
QString overviewTitleFiltered(const QString& filter);
QStringList overviewHeaders();
QString saveCsvButton();
QString saveCsvTitle();
QString csvFilterTitle();
QString csvInitialName();
// The CSV file's first line, field by field: the table's headers as shown.
QStringList csvHeader();
// The overview's sales cell of a row with a log that could not be read, and its row "Alle" while
// some log could not be read.
QString unreadableLogCell();
QString allEntryIncomplete();

}  // namespace quorvane::app::texts
