#include "app/window_texts.h"

namespace quorvane::app::texts {

QString programName() {
    return QStringLiteral("Quorvane");
}

QString fileMenu() {
    return QStringLiteral("&Datei");
}

QString quitCommand() {
    return QStringLiteral("&Beenden");
}

QString optionsMenu() {
    return QStringLiteral("&Optionen");
}

QString gameFolderCommand() {
    return QStringLiteral("Anarchy Online Verzeichnis");
}

QString viewMenu() {
    return QStringLiteral("&Ansicht");
}

QString overviewCommand() {
    return QStringLiteral("Übersicht je Charakter");
}

QString orgTaxCaption() {
    return QStringLiteral("Orgsteuer:");
}

QString percentCaption() {
    return QStringLiteral("%");
}

QString nameCaption() {
    return QStringLiteral("Charname:");
}

QString renameButton() {
    return QStringLiteral("Ok");
}

QString incomeCaption() {
    return QStringLiteral("Einnahmen:");
}

QString orgShareCaption() {
    return QStringLiteral("An die Org gehen:");
}

QString profitCaption() {
    return QStringLiteral("Gewinn:");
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
    return QStringLiteral("Filter");
}

QString allEntry() {
    return QStringLiteral("Alle");
}

QString othersEntry() {
    return QStringLiteral("Andere");
}

QString noSalesNotice(const QString& entry) {
    return QStringLiteral("Der Char ") + entry + QStringLiteral(" hat nichts verkauft");
}

QString pickGameFolder() {
    return QStringLiteral("Bitte wählen Sie das Anarchy Online Verzeichnis aus");
}

QString firstRunCancelled() {
    return QStringLiteral(
        "Sie haben kein Verzeichnis angegeben, bitte wählen sie über den Punkt Optionen ein "
        "Verzeichnis aus");
}

QString noGameFolderYet() {
    return QStringLiteral(
        "Sie haben noch kein Anarchy Online Verzeichnis ausgewählt, bitte holen Sie das nach");
}

QString gameFolderCommandCancelled() {
    return QStringLiteral("Sie haben kein Anarchy Online-Verzeichnis ausgewählt.");
}

QString nameWithLineBreak() {
    return QStringLiteral("Der Name darf keinen Zeilenumbruch enthalten.");
}

QString folderWithLineBreak() {
    return QStringLiteral("Der Pfad des Verzeichnisses darf keinen Zeilenumbruch enthalten.");
}

QString scanProgress() {
    return QStringLiteral("Suche Charaktere …");
}

QString otherCopyNotAnswering(const QString& settingsFile, const QString& lockFile) {
    return QStringLiteral(
               "Quorvane läuft bereits mit der Einstellungsdatei\n%1\nund antwortet nicht. "
               "Läuft keines mehr, auch auf keinem anderen Rechner, so löschen Sie die "
               "Sperrdatei\n%2\nund starten Sie Quorvane erneut.")
        .arg(settingsFile, lockFile);
}

QString listIndexOutOfBounds(int index) {
    return QStringLiteral("List index out of bounds (%1)").arg(index);
}

QString unableToWrite(const QString& path) {
    return QStringLiteral("Unable to write to ") + path;
}

QString gameFolderFilterTitle() {
    return QStringLiteral("Anarchy Online");
}

QString gameFolderInitialName() {
    return QStringLiteral("Anarchy");
}

QString overviewTitle() {
    return QStringLiteral("Übersicht");
}

QStringList overviewHeaders() {
    return {QStringLiteral("Charakter"), QStringLiteral("Verkäufe"), QStringLiteral("Einnahmen"),
            QStringLiteral("An die Org"), QStringLiteral("Gewinn")};
}

QString saveCsvButton() {
    return QStringLiteral("Als CSV speichern …");
}

QString saveCsvTitle() {
    return QStringLiteral("Als CSV speichern");
}

QString csvFilterTitle() {
    return QStringLiteral("CSV");
}

QString csvInitialName() {
    return QStringLiteral("Übersicht.csv");
}

QStringList csvHeader() {
    return overviewHeaders();
}

}  // namespace quorvane::app::texts
