#include "app/window_texts.h"

#include <QCoreApplication>

// Each translatable text is given to QCoreApplication::translate with its literal context and
// German source, so that lupdate finds it; "//:" comments reach the translator.
namespace quorvane::app::texts {

QString programName() {
    return QStringLiteral("Quorvane");
}

QString fileMenu() {
    return QCoreApplication::translate("WindowTexts", "&Datei");
}

QString quitCommand() {
    return QCoreApplication::translate("WindowTexts", "&Beenden");
}

QString optionsMenu() {
    return QCoreApplication::translate("WindowTexts", "&Optionen");
}

QString gameFolderCommand() {
    //: The command that asks for the game's folder, the folder of Anarchy.exe.
    return QCoreApplication::translate("WindowTexts", "Anarchy Online Verzeichnis");
}

QString notifyCommand() {
    //: The switch that tells each sale as a desktop notification.
    return QCoreApplication::translate("WindowTexts", "Verkäufe melden");
}

QString noSessionBus() {
    return QCoreApplication::translate(
        "WindowTexts",
        "Keine Sitzung des Desktops (D-Bus) gefunden: Verkäufe werden nicht gemeldet.");
}

QString noNotificationService() {
    return QCoreApplication::translate(
        "WindowTexts",
        "Der Desktop hat keinen Dienst für Benachrichtigungen: Verkäufe werden nicht gemeldet.");
}

QString notificationFailed(const QString& reason) {
    //: %1 is the reason the desktop's notification service gave.
    return QCoreApplication::translate("WindowTexts",
                                       "Der Dienst für Benachrichtigungen meldet einen Fehler: %1")
        .arg(reason);
}

QString showNotificationAction() {
    return QCoreApplication::translate("WindowTexts", "Anzeigen");
}

QString turnNotificationsOff() {
    return QCoreApplication::translate("WindowTexts", "Verkäufe nicht mehr melden");
}

// One sale has its own source text: Qt's plural forms (%n) choose among a translation's forms, and
// German, the sources' language, is shown without a translator, so "%n Verkäufe" would stay.
QString salesSummary(qint64 sales, const QString& credits) {
    if (sales == 1) {
        //: The title of a notification of one sale; %1 is its credits as the window shows a
        //: figure.
        return QCoreApplication::translate("WindowTexts", "1 Verkauf, %1").arg(credits);
    }
    //: %1 is the number of sales, %2 their credits as the window shows a figure.
    return QCoreApplication::translate("WindowTexts", "%1 Verkäufe, %2")
        .arg(QString::number(sales), credits);
}

QString sinceLastStart(qint64 sales, const QString& credits) {
    if (sales == 1) {
        //: One sale since the program last closed; %1 is its credits.
        return QCoreApplication::translate("WindowTexts", "Seit dem letzten Start: 1 Verkauf, %1")
            .arg(credits);
    }
    //: %1 is the number of sales since the program last closed, %2 their credits.
    return QCoreApplication::translate("WindowTexts", "Seit dem letzten Start: %1 Verkäufe, %2")
        .arg(QString::number(sales), credits);
}

QString viewMenu() {
    return QCoreApplication::translate("WindowTexts", "&Ansicht");
}

QString overviewCommand() {
    return QCoreApplication::translate("WindowTexts", "Übersicht je Charakter");
}

QString languageMenu() {
    return QCoreApplication::translate("WindowTexts", "Sprache");
}

QString orgTaxCaption() {
    //: The percentage of the income that goes to the player's organisation.
    return QCoreApplication::translate("WindowTexts", "Orgsteuer:");
}

QString percentCaption() {
    return QStringLiteral("%");
}

QString nameCaption() {
    //: The name the user gives the selected character in the list.
    return QCoreApplication::translate("WindowTexts", "Charname:");
}

QString renameButton() {
    return QCoreApplication::translate("WindowTexts", "Ok");
}

QString incomeCaption() {
    return QCoreApplication::translate("WindowTexts", "Einnahmen:");
}

QString orgShareCaption() {
    return QCoreApplication::translate("WindowTexts", "An die Org gehen:");
}

QString profitCaption() {
    return QCoreApplication::translate("WindowTexts", "Gewinn:");
}

QString initialIncome() {
    return QStringLiteral("LEinnahmen");
}

QString initialOrgShare() {
    return QStringLiteral("LAndieorg");
}

QString initialProfit() {
    return QStringLiteral("LGewinn");
}

QString characterListName() {
    return QStringLiteral("Chars");
}

QString logViewName() {
    return QStringLiteral("Playershoplog");
}

QString filterName() {
    return QCoreApplication::translate("WindowTexts", "Filter");
}

QString allEntry() {
    //: The list's last entry, which shows the logs of all characters together.
    return QCoreApplication::translate("WindowTexts", "Alle");
}

QString allLogsName() {
    return QStringLiteral("Alle");
}

QString othersEntry() {
    //: The overview's row of the logs that belong to no listed character.
    return QCoreApplication::translate("WindowTexts", "Andere");
}

QString noSalesNotice(const QString& entry) {
    //: Shown in place of the log of a character that has none; %1 is the character's entry.
    return QCoreApplication::translate("WindowTexts", "Der Char %1 hat nichts verkauft").arg(entry);
}

QString charactersFrom(const QString& folder) {
    //: The list's tool tip; %1 is the folder the characters are read from, the game's Prefs
    //: folder of the installation played last.
    return QCoreApplication::translate("WindowTexts", "Charaktere aus %1").arg(folder);
}

QString passedOverNotAnswering(const QString& folder) {
    //: A line of the list's tool tip; %1 is a folder that did not answer within seconds (a
    //: network share or a mount that hangs), so the characters were chosen without it.
    return QCoreApplication::translate("WindowTexts", "Übergangen, da ohne Antwort: %1")
        .arg(folder);
}

QString pickGameFolder() {
    return QCoreApplication::translate("WindowTexts",
                                       "Bitte wählen Sie das Anarchy Online Verzeichnis aus");
}

QString firstRunCancelled() {
    return QCoreApplication::translate(
        "WindowTexts",
        "Sie haben kein Verzeichnis angegeben, bitte wählen sie über den Punkt Optionen ein "
        "Verzeichnis aus");
}

QString noGameFolderYet() {
    return QCoreApplication::translate(
        "WindowTexts",
        "Sie haben noch kein Anarchy Online Verzeichnis ausgewählt, bitte holen Sie das nach");
}

QString gameFolderCommandCancelled() {
    return QCoreApplication::translate("WindowTexts",
                                       "Sie haben kein Anarchy Online-Verzeichnis ausgewählt.");
}

QString nameWithLineBreak() {
    return QCoreApplication::translate("WindowTexts",
                                       "Der Name darf keinen Zeilenumbruch enthalten.");
}

QString folderWithLineBreak() {
    return QCoreApplication::translate(
        "WindowTexts", "Der Pfad des Verzeichnisses darf keinen Zeilenumbruch enthalten.");
}

QString scanProgress() {
    return QCoreApplication::translate("WindowTexts", "Suche Charaktere …");
}

QString otherCopyNotAnswering(const QString& settingsFile, const QString& lockFile) {
    return QCoreApplication::translate(
               "WindowTexts",
               "Quorvane läuft bereits mit der Einstellungsdatei\n%1\nund antwortet nicht. "
               "Läuft keines mehr, auch auf keinem anderen Rechner, so löschen Sie die "
               "Sperrdatei\n%2\nund starten Sie Quorvane erneut.")
        .arg(settingsFile, lockFile);
}

QString otherCopyPlaceOfAnotherUser(const QString& settingsFile, const QString& place,
                                    const QString& user) {
    return QCoreApplication::translate(
               "WindowTexts",
               "Quorvane läuft bereits mit der Einstellungsdatei\n%1\nDoch der Ort, an dem es "
               "gefragt würde,\n%2\ngehört einem anderen Benutzer: %3. Quorvane fragt dort "
               "nicht an und startet kein zweites Mal.")
        .arg(settingsFile, place, user);
}

QString runningCopyNotAnswering(const QString& settingsFile, qint64 processId) {
    return QCoreApplication::translate(
               "WindowTexts",
               "Quorvane läuft bereits als Prozess %1 mit der Einstellungsdatei\n%2\nund "
               "antwortet nicht. Warten Sie, bis es wieder antwortet, oder beenden Sie es, und "
               "starten Sie Quorvane dann erneut.")
        .arg(QString::number(processId), settingsFile);
}

QString listIndexOutOfBounds(int index) {
    return QStringLiteral("List index out of bounds (%1)").arg(index);
}

QString gameFolderFilterTitle() {
    return QStringLiteral("Anarchy Online");
}

QString gameFolderInitialName() {
    return QStringLiteral("Anarchy");
}

QString overviewTitle() {
    return QCoreApplication::translate("WindowTexts", "Übersicht");
}

QString overviewTitleFiltered(const QString& filter) {
    //: The overview's title while the main window's filter holds %1.
    return QCoreApplication::translate("WindowTexts", "Übersicht – Filter: „%1“").arg(filter);
}

QStringList overviewHeaders() {
    return {QCoreApplication::translate("WindowTexts", "Charakter"),
            QCoreApplication::translate("WindowTexts", "Verkäufe"),
            QCoreApplication::translate("WindowTexts", "Einnahmen"),
            QCoreApplication::translate("WindowTexts", "An die Org"),
            QCoreApplication::translate("WindowTexts", "Gewinn"),
            //: The overview's column of the sales since the program last closed.
            QCoreApplication::translate("WindowTexts", "Neu")};
}

QString saveCsvButton() {
    return QCoreApplication::translate("WindowTexts", "Als CSV speichern …");
}

QString saveCsvTitle() {
    return QCoreApplication::translate("WindowTexts", "Als CSV speichern");
}

QString csvFilterTitle() {
    return QStringLiteral("CSV");
}

QString csvInitialName() {
    return QCoreApplication::translate("WindowTexts", "Übersicht.csv");
}

QStringList csvHeader() {
    // The file keeps its columns: what is new depends on the run, not on the logs.
    return overviewHeaders().mid(0, 5);
}

QString unreadableLogCell() {
    //: The overview's sales cell of a character whose log could not be read; it shows no figures.
    return QCoreApplication::translate("WindowTexts", "nicht lesbar");
}

QString allEntryIncomplete() {
    //: The overview's row "Alle" while some log could not be read: its figures leave that log out.
    return QCoreApplication::translate("WindowTexts", "Alle (unvollständig)");
}

QString helpMenu() {
    return QCoreApplication::translate("WindowTexts", "&Hilfe");
}

QString aboutCommand() {
    return QCoreApplication::translate("WindowTexts", "Über Quorvane");
}

QString aboutQtCommand() {
    return QCoreApplication::translate("WindowTexts", "Über Qt");
}

QString copyCommand() {
    return QCoreApplication::translate("WindowTexts", "Kopieren");
}

QString selectAllCommand() {
    return QCoreApplication::translate("WindowTexts", "Alles auswählen");
}

QString renameCommand() {
    return QCoreApplication::translate("WindowTexts", "Umbenennen …");
}

QString renameTitle() {
    return QCoreApplication::translate("WindowTexts", "Umbenennen");
}

QString aboutText(const QString& version, const QString& qtVersion, const QString& settingsFile) {
    //: The about box. %1 is the program's name, %2 its version, %3 Qt's, %4 the settings file's
    //: path.
    return QCoreApplication::translate(
               "WindowTexts",
               "%1 %2\n\n"
               "Liest die Verkaufsprotokolle der Spielershops von Anarchy Online und teilt die "
               "Einnahmen in Orgsteuer und Gewinn.\n\n"
               "Lizenz: MIT. Copyright (c) 2026 The Quorvane developers.\n\n"
               "Qt %3, unter der GNU Lesser General Public License Version 3 (LGPL-3.0). Qt "
               "bringt Code Dritter mit (zlib, libpng, PCRE2, HarfBuzz, FreeType und weitere) "
               "unter "
               "deren eigenen Lizenzen; THIRD-PARTY.txt beim Windows-Programm und die "
               "copyright-Dateien der Debian-Pakete von Qt nennen sie.\n\n"
               "Einstellungsdatei:\n%4")
        .arg(programName(), version, qtVersion, settingsFile);
}

QString openSettingsFolderButton() {
    return QCoreApplication::translate("WindowTexts", "Ordner öffnen");
}

}  // namespace quorvane::app::texts
