<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>Language</name>
    <message>
        <source>Systemsprache</source>
        <translation>System language</translation>
    </message>
</context>
<context>
    <name>WindowTexts</name>
    <message>
        <source>&amp;Datei</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Beenden</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>&amp;Optionen</source>
        <translation>&amp;Options</translation>
    </message>
    <message>
        <source>Anarchy Online Verzeichnis</source>
        <extracomment>The command that asks for the game&apos;s folder, the folder of Anarchy.exe.</extracomment>
        <translation>Anarchy Online folder</translation>
    </message>
    <message>
        <source>&amp;Ansicht</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>Übersicht je Charakter</source>
        <translation>Overview by character</translation>
    </message>
    <message>
        <source>Sprache</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Orgsteuer:</source>
        <extracomment>The percentage of the income that goes to the player&apos;s organisation.</extracomment>
        <translation>Org tax:</translation>
    </message>
    <message>
        <source>Charname:</source>
        <extracomment>The name the user gives the selected character in the list.</extracomment>
        <translation>Character name:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Einnahmen:</source>
        <translation>Income:</translation>
    </message>
    <message>
        <source>An die Org gehen:</source>
        <translation>To the org:</translation>
    </message>
    <message>
        <source>Gewinn:</source>
        <translation>Profit:</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Alle</source>
        <extracomment>The list&apos;s last entry, which shows the logs of all characters together.</extracomment>
        <translation>All</translation>
    </message>
    <message>
        <source>Andere</source>
        <extracomment>The overview&apos;s row of the logs that belong to no listed character.</extracomment>
        <translation>Others</translation>
    </message>
    <message>
        <source>Der Char %1 hat nichts verkauft</source>
        <extracomment>Shown in place of the log of a character that has none; %1 is the character&apos;s entry.</extracomment>
        <translation>Character %1 has not sold anything</translation>
    </message>
    <message>
        <source>Bitte wählen Sie das Anarchy Online Verzeichnis aus</source>
        <translation>Please select the Anarchy Online folder.</translation>
    </message>
    <message>
        <source>Sie haben kein Verzeichnis angegeben, bitte wählen sie über den Punkt Optionen ein Verzeichnis aus</source>
        <translation>You have not selected a folder. Please select one from the Options menu.</translation>
    </message>
    <message>
        <source>Sie haben noch kein Anarchy Online Verzeichnis ausgewählt, bitte holen Sie das nach</source>
        <translation>You have not selected an Anarchy Online folder yet. Please select one from the Options menu.</translation>
    </message>
    <message>
        <source>Sie haben kein Anarchy Online-Verzeichnis ausgewählt.</source>
        <translation>You did not select an Anarchy Online folder.</translation>
    </message>
    <message>
        <source>Der Name darf keinen Zeilenumbruch enthalten.</source>
        <translation>The name must not contain a line break.</translation>
    </message>
    <message>
        <source>Der Pfad des Verzeichnisses darf keinen Zeilenumbruch enthalten.</source>
        <translation>The folder&apos;s path must not contain a line break.</translation>
    </message>
    <message>
        <source>Suche Charaktere …</source>
        <translation>Searching for characters…</translation>
    </message>
    <message>
        <source>Übersicht</source>
        <translation>Overview</translation>
    </message>
    <message>
        <source>Charakter</source>
        <translation>Character</translation>
    </message>
    <message>
        <source>Verkäufe</source>
        <translation>Sales</translation>
    </message>
    <message>
        <source>Einnahmen</source>
        <translation>Income</translation>
    </message>
    <message>
        <source>An die Org</source>
        <translation>To the org</translation>
    </message>
    <message>
        <source>Gewinn</source>
        <translation>Profit</translation>
    </message>
    <message>
        <source>Als CSV speichern …</source>
        <translation>Save as CSV…</translation>
    </message>
    <message>
        <source>Als CSV speichern</source>
        <translation>Save as CSV</translation>
    </message>
    <message>
        <source>Übersicht.csv</source>
        <translation>Overview.csv</translation>
    </message>
    <message>
        <source>Quorvane läuft bereits mit der Einstellungsdatei
%1
und antwortet nicht. Läuft keines mehr, auch auf keinem anderen Rechner, so löschen Sie die Sperrdatei
%2
und starten Sie Quorvane erneut.</source>
        <translation>Quorvane is already running with the settings file
%1
and does not answer. If no copy is running any more, on this or any other computer, delete the lock file
%2
and start Quorvane again.</translation>
    </message>
    <message>
        <source>Charaktere aus %1</source>
        <extracomment>The list&apos;s tool tip; %1 is the folder the characters are read from, the game&apos;s Prefs folder of the installation played last.</extracomment>
        <translation>Characters from %1</translation>
    </message>
    <message>
        <source>Übersicht – Filter: „%1“</source>
        <extracomment>The overview&apos;s title while the main window&apos;s filter holds %1.</extracomment>
        <translation>Overview – filter: “%1”</translation>
    </message>
    <message>
        <source>&amp;Hilfe</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>Über Quorvane</source>
        <translation>About Quorvane</translation>
    </message>
    <message>
        <source>Über Qt</source>
        <translation>About Qt</translation>
    </message>
    <message>
        <source>Kopieren</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Alles auswählen</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>Umbenennen …</source>
        <translation>Rename …</translation>
    </message>
    <message>
        <source>Umbenennen</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>%1 %2

Liest die Verkaufsprotokolle der Spielershops von Anarchy Online und teilt die Einnahmen in Orgsteuer und Gewinn.

Lizenz: MIT. Copyright (c) 2026 The Quorvane developers.

Qt %3, unter der GNU Lesser General Public License Version 3 (LGPL-3.0). Qt bringt Code Dritter mit (zlib, libpng, PCRE2, HarfBuzz, FreeType und weitere) unter deren eigenen Lizenzen; THIRD-PARTY.txt beim Windows-Programm und die copyright-Dateien der Debian-Pakete von Qt nennen sie.

Einstellungsdatei:
%4</source>
        <extracomment>The about box. %1 is the program&apos;s name, %2 its version, %3 Qt&apos;s, %4 the settings file&apos;s path.</extracomment>
        <translation>%1 %2

Reads the sales logs of Anarchy Online&apos;s player shops and splits their income into org tax and profit.

Licence: MIT. Copyright (c) 2026 The Quorvane developers.

Qt %3, under the GNU Lesser General Public License version 3 (LGPL-3.0). Qt brings third-party code (zlib, libpng, PCRE2, HarfBuzz, FreeType and more) under their own licences; THIRD-PARTY.txt beside the Windows program and the copyright files of Debian&apos;s Qt packages name them.

Settings file:
%4</translation>
    </message>
    <message>
        <source>Quorvane läuft bereits mit der Einstellungsdatei
%1
Doch der Ort, an dem es gefragt würde,
%2
gehört einem anderen Benutzer: %3. Quorvane fragt dort nicht an und startet kein zweites Mal.</source>
        <translation>Quorvane is already running with the settings file
%1
But the place where it would be asked,
%2
belongs to another user: %3. Quorvane does not ask there and does not start a second time.</translation>
    </message>
    <message>
        <source>Ordner öffnen</source>
        <translation>Open Folder</translation>
    </message>
    <message>
        <source>nicht lesbar</source>
        <extracomment>The overview&apos;s sales cell of a character whose log could not be read; it shows no figures.</extracomment>
        <translation>unreadable</translation>
    </message>
    <message>
        <source>Übergangen, da ohne Antwort: %1</source>
        <extracomment>A line of the list&apos;s tool tip; %1 is a folder that did not answer within seconds (a network share or a mount that hangs), so the characters were chosen without it.</extracomment>
        <translation>Passed over, not answering: %1</translation>
    </message>
    <message>
        <source>Quorvane läuft bereits als Prozess %1 mit der Einstellungsdatei
%2
und antwortet nicht. Warten Sie, bis es wieder antwortet, oder beenden Sie es, und starten Sie Quorvane dann erneut.</source>
        <translation>Quorvane is already running as process %1 with the settings file
%2
and does not answer. Wait until it answers again, or end it, then start Quorvane again.</translation>
    </message>
    <message>
        <source>Verkäufe melden</source>
        <extracomment>The switch that tells each sale as a desktop notification.</extracomment>
        <translation>Notify of sales</translation>
    </message>
    <message>
        <source>Keine Sitzung des Desktops (D-Bus) gefunden: Verkäufe werden nicht gemeldet.</source>
        <translation>No desktop session (D-Bus) found: sales are not notified.</translation>
    </message>
    <message>
        <source>Der Desktop hat keinen Dienst für Benachrichtigungen: Verkäufe werden nicht gemeldet.</source>
        <translation>The desktop has no notification service: sales are not notified.</translation>
    </message>
    <message>
        <source>Der Dienst für Benachrichtigungen meldet einen Fehler: %1</source>
        <extracomment>%1 is the reason the desktop&apos;s notification service gave.</extracomment>
        <translation>The notification service reports an error: %1</translation>
    </message>
    <message>
        <source>Anzeigen</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>Verkäufe nicht mehr melden</source>
        <translation>Stop notifying of sales</translation>
    </message>
    <message>
        <source>%1 Verkäufe, %2</source>
        <extracomment>%1 is the number of sales, %2 their credits as the window shows a figure.</extracomment>
        <translation>%1 sales, %2</translation>
    </message>
    <message>
        <source>Seit dem letzten Start: %1 Verkäufe, %2</source>
        <extracomment>%1 is the number of sales since the program last closed, %2 their credits.</extracomment>
        <translation>Since the last start: %1 sales, %2</translation>
    </message>
    <message>
        <source>Neu</source>
        <extracomment>The overview&apos;s column of the sales since the program last closed.</extracomment>
        <translation>New</translation>
    </message>
    <message>
        <source>Alle (unvollständig)</source>
        <extracomment>The overview&apos;s row &quot;Alle&quot; while some log could not be read: its figures leave that log out.</extracomment>
        <translation>All (incomplete)</translation>
    </message>
    <message>
        <source>1 Verkauf, %1</source>
        <extracomment>The title of a notification of one sale; %1 is its credits as the window shows a figure.</extracomment>
        <translation>1 sale, %1</translation>
    </message>
    <message>
        <source>Seit dem letzten Start: 1 Verkauf, %1</source>
        <extracomment>One sale since the program last closed; %1 is its credits.</extracomment>
        <translation>Since the last start: 1 sale, %1</translation>
    </message>
</context>
</TS>
