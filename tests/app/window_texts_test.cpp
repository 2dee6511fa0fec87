/*
 * Checks the texts of the main window, the overview and the dialogs against tables that hold them
 * in German and English. One walk, goThroughEveryText, drives the window through its starts,
 * commands and failures and keeps what it meets twice: by key in shown_, to compare with the
 * table, and loose in texts_, to search for leftover German. Its steps build on each other:
 * messages are taken in the order they come, and the controls are read before the first click. The
 * texts of hangs and of sales counts are asked of app::texts directly, once a language has been
 * applied.
 */
#include "app/window_texts.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QListWidget>
#include <QMetaProperty>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QXmlStreamReader>
#include <map>
#include <ostream>
#include <string>

#include "app/overview_model.h"
#include "app/overview_window.h"
#include "tests/app/window_fixture.h"
#include "tests/support/case_name.h"

namespace quorvane::testing {
namespace {

using app::Language;

// A text the windows show and where it is met: "object.property" of a control, menu or command
// found by its object name, or where the walk through every text below keeps it.
struct ShownText {
    // The key in shown_. A control's key is built from its object name and the property's name,
    // the others are written out in the walk, so a key changed on one side has to be changed on
    // the other, or shown() answers "(not met)".
    const char* where;
    const char* german;
    const char* english;
};

// Every text of the main window and the overview, as the user and a screen reader meet it, in
// both languages; the controls' texts before the first click. What is no word of either
// language, and the accessible names "Chars" and "Playershoplog", is the same in both
// (docs/compatibility.md).
const ShownText kShownTexts[] = {
    {"mainWindow.windowTitle", "Quorvane", "Quorvane"},
    {"fileMenu.title", "&Datei", "&File"},
    {"quitAction.text", "&Beenden", "E&xit"},
    {"optionsMenu.title", "&Optionen", "&Options"},
    {"gameFolderAction.text", "Anarchy Online Verzeichnis", "Anarchy Online folder"},
    {"notifyAction.text", "Verkäufe melden", "Notify of sales"},
    {"viewMenu.title", "&Ansicht", "&View"},
    {"overviewAction.text", "Übersicht je Charakter", "Overview by character"},
    {"languageMenu.title", "Sprache", "Language"},
    {"systemLanguageAction.text", "Systemsprache", "System language"},
    {"germanLanguageAction.text", "Deutsch", "Deutsch"},
    {"englishLanguageAction.text", "English", "English"},
    {"helpMenu.title", "&Hilfe", "&Help"},
    {"aboutAction.text", "Über Quorvane", "About Quorvane"},
    {"aboutQtAction.text", "Über Qt", "About Qt"},
    {"renameAction.text", "Umbenennen …", "Rename …"},
    {"copyAction.text", "Kopieren", "Copy"},
    {"selectAllAction.text", "Alles auswählen", "Select All"},
    {"the rename question's title", "Umbenennen", "Rename"},
    {"the rename question's caption", "Charname:", "Character name:"},
    {"the about box's title", "Über Quorvane", "About Quorvane"},
    {"the about box's button", "Ordner öffnen", "Open Folder"},
    {"the about box's settings file", "Einstellungsdatei:", "Settings file:"},
    {"characterList.accessibleName", "Chars", "Chars"},
    {"logView.accessibleName", "Playershoplog", "Playershoplog"},
    {"filterEdit.placeholderText", "Filter", "Filter"},
    {"filterEdit.accessibleName", "Filter", "Filter"},
    {"orgTaxCaption.text", "Orgsteuer:", "Org tax:"},
    {"orgTaxSpin.accessibleName", "Orgsteuer:", "Org tax:"},
    {"percentCaption.text", "%", "%"},
    {"nameCaption.text", "Charname:", "Character name:"},
    {"nameEdit.accessibleName", "Charname:", "Character name:"},
    {"renameButton.text", "Ok", "OK"},
    {"incomeCaption.text", "Einnahmen:", "Income:"},
    {"incomeLabel.text", "LEinnahmen", "LEinnahmen"},
    {"incomeLabel.accessibleDescription", "Einnahmen:", "Income:"},
    {"orgShareCaption.text", "An die Org gehen:", "To the org:"},
    {"orgShareLabel.text", "LAndieorg", "LAndieorg"},
    {"orgShareLabel.accessibleDescription", "An die Org gehen:", "To the org:"},
    {"profitCaption.text", "Gewinn:", "Profit:"},
    {"profitLabel.text", "LGewinn", "LGewinn"},
    {"profitLabel.accessibleDescription", "Gewinn:", "Profit:"},
    {"the list's last entry", "Alle", "All"},
    {"the list's tool tip", "Charaktere aus %1", "Characters from %1"},
    {"the list's accessible description", "Charaktere aus %1", "Characters from %1"},
    {"the game-folder dialog's filter", "Anarchy Online", "Anarchy Online"},
    {"the game-folder dialog's first name", "Anarchy", "Anarchy"},
    {"the line of a character without a log", "Der Char Beta hat nichts verkauft",
     "Character Beta has not sold anything"},
    {"overviewWindow.windowTitle", "Übersicht", "Overview"},
    {"overviewTable.accessibleName", "Übersicht", "Overview"},
    {"the overview's headers", "Charakter|Verkäufe|Einnahmen|An die Org|Gewinn",
     "Character|Sales|Income|To the org|Profit"},
    {"the overview's names", "Alpha|Beta|Andere|Alle (unvollständig)",
     "Alpha|Beta|Others|All (incomplete)"},
    {"the overview's sales of a row that could not be read", "nicht lesbar", "unreadable"},
    {"saveCsvButton.text", "Als CSV speichern …", "Save as CSV…"},
    {"the save dialog's title", "Als CSV speichern", "Save as CSV"},
    {"the save dialog's filter", "CSV", "CSV"},
    {"the save dialog's first name", "Übersicht.csv", "Overview.csv"},
    {"the CSV file's header", "Charakter;Verkäufe;Einnahmen;An die Org;Gewinn",
     "Character;Sales;Income;To the org;Profit"},
    {"the CSV file's names", "Alpha|Beta|Andere|Alle (unvollständig)",
     "Alpha|Beta|Others|All (incomplete)"},
    {"the CSV file's sales of a row that could not be read", "nicht lesbar", "unreadable"},
    {"the message of a start without a game folder",
     "Sie haben noch kein Anarchy Online Verzeichnis ausgewählt, bitte holen Sie das nach",
     "You have not selected an Anarchy Online folder yet. Please select one from the Options "
     "menu."},
    {"the first run's message", "Bitte wählen Sie das Anarchy Online Verzeichnis aus",
     "Please select the Anarchy Online folder."},
    {"the message of a first run cancelled",
     "Sie haben kein Verzeichnis angegeben, bitte wählen sie über den Punkt Optionen ein "
     "Verzeichnis aus",
     "You have not selected a folder. Please select one from the Options menu."},
    {"the message of the game-folder command cancelled",
     "Sie haben kein Anarchy Online-Verzeichnis ausgewählt.",
     "You did not select an Anarchy Online folder."},
    {"the message of a folder with a line break",
     "Der Pfad des Verzeichnisses darf keinen Zeilenumbruch enthalten.",
     "The folder's path must not contain a line break."},
    {"the message of a name with a line break", "Der Name darf keinen Zeilenumbruch enthalten.",
     "The name must not contain a line break."},
};

// One run of the parameterised tests. The walk writes code into the settings and lets the program
// choose its language from there; the tests without a window apply language directly. Which column
// of expected texts counts is decided by language.
struct LanguageCase {
    const char* name;
    Language language;
    const char* code;
};

// GoogleTest finds this through the namespace of the argument and prints the parameter with it;
// otherwise its output would show the bytes of the struct.
void PrintTo(const LanguageCase& entry, std::ostream* out) {
    *out << entry.name;
}

const LanguageCase kLanguages[] = {
    {"German", Language::German, "de"},
    {"English", Language::English, "en"},
};

// Goes through every text the windows show, in the language stored in the settings: a start
// without a game folder, a first run cancelled, the game-folder command cancelled and given a
// folder with a line break, then a game folder with a character with a log (Alpha), one without
// (Beta) and two logs of no listed character, one of which cannot be read, the overview and its
// CSV file, a click on Beta, and a name with a line break.
class WindowTexts : public WindowTest {
  protected:
    // code is the language as Quorvane/Sprache stores it.
    void goThroughEveryText(const char* code) {
        addCharacter("Acc", "Alpha", "10 credits: a\r\n");
        addCharacter("Acc", "Beta");
        // Only a log is written for Char7, so it does not join the character list and its sale
        // counts in the overview's row of the others.
        game.writeFile("Prefs/Gone/Char7/Playershoplog.html", "5 credits: b\r\n");
        game.makeFolder("Prefs/Gone/Char8");
        // A local of the whole walk, so that the log is still unreadable when the overview and the
        // CSV file are made. Its folder has to exist first, hence the line above.
        const UnreadableFile unreadable(game.path() / "Prefs/Gone/Char8/Playershoplog.html");
        ASSERT_TRUE(unreadable.ok());
        const std::string language = std::string("[Quorvane]\r\nSprache=") + code + "\r\n";

        // Firstrun=0 marks the first run as done, so this start only tells that no game folder is
        // chosen. The window is destroyed again before the settings are written anew for the next
        // start.
        writeSettings("[ProgrammIntern]\r\nFirstrun=0\r\n" + language);
        start().reset();
        takeMessage("the message of a start without a game folder");

        // With no Firstrun entry the program takes this for its first run. It asks for the folder
        // while it starts, so the answer has to be queued before start().
        writeSettings(language);
        dialogs.queueCancel();
        auto form = start();
        takeMessage("the first run's message");
        takeMessage("the message of a first run cancelled");
        ASSERT_FALSE(dialogs.fileRequests().empty());
        shown_["the game-folder dialog's filter"] = dialogs.fileRequests().front().filterTitle;
        shown_["the game-folder dialog's first name"] = dialogs.fileRequests().front().fileName;
        dialogs.queueCancel();
        trigger(*form, "gameFolderAction");
        takeMessage("the message of the game-folder command cancelled");
        // The break sits in the folder's part of the path, not in the file name: the folder is
        // what the settings store, on one line, and a break would cut that line in two.
        dialogs.queuePick(QString::fromStdString(game.folder()) +
                          QStringLiteral("line\nbreak/Anarchy.exe"));
        trigger(*form, "gameFolderAction");
        takeMessage("the message of a folder with a line break");
        // The same window goes on, now with a valid folder. The three entries are Alpha, Beta and
        // the closing "Alle"; the two logs below Gone add none.
        dialogs.queuePick(exePath());
        trigger(*form, "gameFolderAction");
        ASSERT_EQ(characterList(*form).count(), 3);

        trigger(*form, "overviewAction");
        // The overview is a child of the main window, so takeTexts(*form) reaches its title, table
        // and button too, provided it has been opened by then.
        auto* overview = form->findChild<app::OverviewWindow*>(QStringLiteral("overviewWindow"));
        ASSERT_NE(overview, nullptr);
        // Has to come before any click in the list: the income, share and profit labels still hold
        // LEinnahmen, LAndieorg and LGewinn, as the table expects.
        takeTexts(*form);
        const QStringList list = listEntries(*form);
        shown_["the list's last entry"] = list.back();
        // The tree's path as %1.
        const QString tree = QString::fromStdString(game.folder() + "Prefs");
        // The tool tip is HTML. QTextDocument gives the text as a reader sees it, without tags and
        // with entities decoded, so that the plain path can be found in it and replaced.
        QTextDocument toolTip;
        toolTip.setHtml(characterList(*form).toolTip());
        shown_["the list's tool tip"] = toolTip.toPlainText().replace(tree, "%1");
        shown_["the list's accessible description"] =
            characterList(*form).accessibleDescription().replace(tree, "%1");
        const QAbstractItemModel& table = *child<QTableView>(*overview, "overviewTable").model();
        QStringList headers;
        for (int column = 0; column < table.columnCount(); ++column) {
            headers << table.headerData(column, Qt::Horizontal).toString();
        }
        shown_["the overview's headers"] = headers.join(u'|');
        QStringList names;
        // Column 0 gives the names to compare, while the cells of all columns go into texts_ for
        // the search for German.
        for (int row = 0; row < table.rowCount(); ++row) {
            names << table.data(table.index(row, 0)).toString();
            for (int column = 0; column < table.columnCount(); ++column) {
                texts_ << table.data(table.index(row, column)).toString();
            }
        }
        shown_["the overview's names"] = names.join(u'|');
        // The rows are Alpha 0, Beta 1, the others 2 and the total 3, so row 2 is the one the
        // unreadable log belongs to.
        shown_["the overview's sales of a row that could not be read"] =
            table.data(table.index(2, app::OverviewModel::Sales)).toString();
        texts_ << headers << list;

        trigger(*form, "aboutAction");
        ASSERT_EQ(dialogs.aboutRequests().size(), 1u);
        const app::AboutRequest& about = dialogs.aboutRequests().front();
        shown_["the about box's title"] = about.title;
        shown_["the about box's button"] = about.folderButton;
        // The line above the settings file's path.
        shown_["the about box's settings file"] =
            about.text.split(u'\n').value(about.text.split(u'\n').size() - 2);
        texts_ << about.text;
        // Row 0 is Alpha, so the rename command has a character to ask about.
        characterList(*form).setCurrentRow(0);
        trigger(*form, "renameAction");
        ASSERT_EQ(dialogs.textRequests().size(), 1u);
        shown_["the rename question's title"] = dialogs.textRequests().front().title;
        shown_["the rename question's caption"] = dialogs.textRequests().front().label;

        const TempDir saved;
        // The picked name differs from the suggested one: the suggestion is read from the request,
        // the content from the file picked here. The answer is queued before the click, which asks
        // for it.
        dialogs.queuePick(QString::fromStdString((saved.path() / "overview.csv").string()));
        QTest::mouseClick(&child<QPushButton>(*overview, "saveCsvButton"), Qt::LeftButton);
        ASSERT_EQ(dialogs.saveRequests().size(), 1u);
        const app::SaveFileRequest& request = dialogs.saveRequests().front();
        shown_["the save dialog's title"] = request.title;
        shown_["the save dialog's filter"] = request.filterTitle;
        shown_["the save dialog's first name"] = request.fileName;
        QStringList lines =
            QString::fromUtf8(readFileBytes((saved.path() / "overview.csv").string()))
                .split("\r\n");
        // Six pieces: the header, four rows and the empty piece behind the last \r\n. The check
        // also keeps lines[3] below within range.
        ASSERT_EQ(lines.size(), 6) << lines.join(u'|').toStdString();
        // A byte order mark left at the head would keep the first header from matching the table;
        // where there is none, this changes nothing.
        lines.front().remove(QChar(0xFEFF));
        shown_["the CSV file's header"] = lines.front();
        QStringList csvNames;
        // With six pieces i runs from 1 to 4, which leaves out the header at 0 and the empty piece
        // at 5. Field 0 of a row is its name.
        for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
            csvNames << lines[i].section(u';', 0, 0);
        }
        shown_["the CSV file's names"] = csvNames.join(u'|');
        shown_["the CSV file's sales of a row that could not be read"] =
            lines[3].section(u';', 1, 1);
        texts_ << lines;

        // Row 1 is Beta, which has no log, so the log view holds a single line that says so.
        click(*form, 1);
        ASSERT_EQ(shownLines(*form).size(), 1);
        shown_["the line of a character without a log"] = shownLines(*form).front();
        click(*form, 0);
        nameEdit(*form).setText(QStringLiteral("Al\npha"));
        QTest::mouseClick(&renameButton(*form), Qt::LeftButton);
        takeMessage("the message of a name with a line break");
        // Fails when a step showed a message that no takeMessage asked for, so a new message
        // cannot slip past the table.
        EXPECT_EQ(dialogs.messages().size(), messagesTaken_) << "messages not in the table";
        texts_ << shownLines(*form);
        // The controls are read once more as they stand after the clicks, into texts_ alone:
        // nullptr leaves the captions from before the first click in shown_.
        collectTexts(*form, nullptr);
        texts_ << dialogs.errors();
    }

    // The text where met, or a note that it was not met.
    QString shown(const char* where) const {
        const auto found = shown_.find(where);
        // The note equals no text in the table, so a step that was skipped or broke off fails
        // under its own key.
        return found != shown_.end() ? found->second : QStringLiteral("(not met)");
    }

    // Every text met, wherever it was.
    const QStringList& everyText() const { return texts_; }

  private:
    // The next message shown, kept as where.
    void takeMessage(const char* where) {
        // dialogs.messages() keeps the earlier messages, so messagesTaken_ is the index of the
        // next one not yet looked at. A failed ASSERT leaves only this method: the walk goes on,
        // and shown() later reports where as not met.
        const QStringList messages = dialogs.messages();
        ASSERT_GT(messages.size(), messagesTaken_) << where;
        shown_[where] = messages[messagesTaken_];
        texts_ << messages[messagesTaken_];
        ++messagesTaken_;
    }

    // The controls' texts, by object name and property; the named ones into shown_ too.
    void takeTexts(const QObject& root) { collectTexts(root, &shown_); }

    // Finds the texts through Qt's property system instead of a list of controls, so a menu,
    // action or label added later is collected without a change here. With byName null they go
    // into texts_ only.
    void collectTexts(const QObject& root, std::map<std::string, QString>* byName) {
        // findChildren searches all depths but leaves out root itself, hence the prepend. The
        // const_cast only fits root into the list's element type; nothing is changed through it.
        QList<QObject*> objects = root.findChildren<QObject*>();
        objects.prepend(const_cast<QObject*>(&root));
        for (const QObject* object : objects) {
            const QMetaObject* meta = object->metaObject();
            for (int i = 0; i < meta->propertyCount(); ++i) {
                const QMetaProperty property = meta->property(i);
                // Properties of other types, such as numbers or fonts, hold no text of their own.
                // objectName is an identifier the user does not see. The string_view makes this a
                // comparison of characters, not of pointers.
                if (property.metaType() != QMetaType::fromType<QString>() ||
                    property.name() == std::string_view("objectName")) {
                    continue;
                }
                const QString text = property.read(object).toString();
                // An object without a name is still searched for German but has no key. Where two
                // objects share a name, the later one's text replaces the earlier one's in the
                // map.
                texts_ << text;
                if (byName != nullptr && !object->objectName().isEmpty()) {
                    (*byName)[object->objectName().toStdString() + "." + property.name()] = text;
                }
            }
        }
    }

    std::map<std::string, QString> shown_;
    // In the order met, with repeats and empty texts kept; only the search for German reads it.
    QStringList texts_;
    // Raised by takeMessage alone; at the end of the walk it has to equal the number of messages
    // shown.
    qsizetype messagesTaken_ = 0;
};

// Adds the language as a parameter. WindowTexts stays without one, so that the plain TEST_F at the
// end can use the same walk for English alone.
class WindowTextsTest : public WindowTexts, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(WindowTextsTest, EveryTextOfTheWindowsIsTheProgramsOwnAsTheUserAndScreenReadersMeetIt) {
    // An ASSERT that fails in the walk returns from the walk only, so the comparison below still
    // runs and names the texts that were not reached.
    goThroughEveryText(GetParam().code);
    const bool german = GetParam().language == Language::German;
    for (const auto& [where, inGerman, inEnglish] : kShownTexts) {
        EXPECT_EQ(shown(where), QString::fromUtf8(german ? inGerman : inEnglish)) << where;
    }
    // A log that cannot be read is told in the overview's table, so even this walk has to end
    // without an error.
    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join(' ').toStdString();
}

// Texts that only a file system or a running copy that hangs shows (hung_mount_window_test.cpp,
// single_instance_test.cpp, the installed program's tests), with %1 and %2 for their values.
struct HangText {
    const char* where;
    // A function instead of a finished text: it is called after translations.apply, while a text
    // stored here would be made when the table is initialised, before a language is applied.
    QString (*text)();
    const char* german;
    const char* english;
};

// The placeholders are handed in as their own values, so the results can be compared without a
// real path. 4242 also shows that the process number is written without a group separator.
const HangText kHangTexts[] = {
    {"the list's tool tip's line of a folder passed over",
     [] { return app::texts::passedOverNotAnswering(QStringLiteral("%1")); },
     "Übergangen, da ohne Antwort: %1", "Passed over, not answering: %1"},
    {"a second start's box of a running copy that does not answer",
     [] { return app::texts::runningCopyNotAnswering(QStringLiteral("%2"), 4242); },
     "Quorvane läuft bereits als Prozess 4242 mit der Einstellungsdatei\n%2\nund antwortet "
     "nicht. Warten Sie, bis es wieder antwortet, oder beenden Sie es, und starten Sie Quorvane "
     "dann erneut.",
     "Quorvane is already running as process 4242 with the settings file\n%2\nand does not "
     "answer. Wait until it answers again, or end it, then start Quorvane again."},
};

TEST_P(WindowTextsTest, TextsThatOnlyAHangShowsAreTheProgramsOwn) {
    translations.apply(GetParam().language);
    const bool german = GetParam().language == Language::German;
    for (const HangText& text : kHangTexts) {
        EXPECT_EQ(text.text(), QString::fromUtf8(german ? text.german : text.english))
            << text.where;
    }
}

// The texts that count sales, for no sale, one and two: a notification's title of sales told
// together, and the line (and the start's notification) of what sold since the last start.
struct SalesCountText {
    qint64 sales;
    const char* summaryGerman;
    const char* summaryEnglish;
    const char* sinceGerman;
    const char* sinceEnglish;
};

// Zero goes with the plural: 0 and 2 both give "Verkäufe" and "sales", and only 1 gives "Verkauf"
// and "sale".
const SalesCountText kSalesCountTexts[] = {
    {0, "0 Verkäufe, 5 Credits", "0 sales, 5 Credits",
     "Seit dem letzten Start: 0 Verkäufe, 5 Credits", "Since the last start: 0 sales, 5 Credits"},
    {1, "1 Verkauf, 5 Credits", "1 sale, 5 Credits", "Seit dem letzten Start: 1 Verkauf, 5 Credits",
     "Since the last start: 1 sale, 5 Credits"},
    {2, "2 Verkäufe, 5 Credits", "2 sales, 5 Credits",
     "Seit dem letzten Start: 2 Verkäufe, 5 Credits", "Since the last start: 2 sales, 5 Credits"},
};

TEST_P(WindowTextsTest, OneSaleIsToldInTheSingularAndEveryOtherCountInThePlural) {
    translations.apply(GetParam().language);
    const bool german = GetParam().language == Language::German;
    // The amount is handed over ready-made and reads the same in both languages, so the count
    // alone decides the wording.
    const QString credits = QStringLiteral("5 Credits");
    for (const SalesCountText& text : kSalesCountTexts) {
        EXPECT_EQ(app::texts::salesSummary(text.sales, credits),
                  QString::fromUtf8(german ? text.summaryGerman : text.summaryEnglish))
            << text.sales << " sales";
        EXPECT_EQ(app::texts::sinceLastStart(text.sales, credits),
                  QString::fromUtf8(german ? text.sinceGerman : text.sinceEnglish))
            << text.sales << " sales";
    }
}

// Runs the three TEST_P tests above once per language, six runs in all.
INSTANTIATE_TEST_SUITE_P(Languages, WindowTextsTest, ::testing::ValuesIn(kLanguages), CaseName());

// The German sources of translations/quorvane_en.ts that English shows otherwise, in the pieces
// between their placeholders.
QStringList germanPieces() {
    // A Qt resource built into the program, so the test does not depend on the working folder.
    // EXPECT stands here because ASSERT returns without a value, which a function with a result
    // does not allow.
    QFile file(QStringLiteral(":/translations/quorvane_en.ts"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList pieces;
    QString source;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        // In a .ts file the source of a message comes before its translation, so source still
        // holds the matching German when the translation is read.
        if (xml.name() == u"source") {
            source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            // A text that is the same in both languages may well be shown in English, so it must
            // not become a piece to search for.
            if (xml.readElementText() == source) {
                continue;
            }
            // A shown text has values where the source has placeholders, so the whole source would
            // not be found in it. "Charaktere aus %1" gives the one piece "Charaktere aus"; the
            // empty rest behind %1 is dropped, as an empty piece would be found in any text.
            for (const QString& piece : source.split(QRegularExpression(QStringLiteral("%\\d+")))) {
                if (!piece.trimmed().isEmpty()) {
                    pieces << piece.trimmed();
                }
            }
        }
    }
    // Malformed XML, or an element nested in a source or translation, raises an error that ends
    // the loop early; without this check the list would just be shorter.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return pieces;
}

TEST_F(WindowTexts, InEnglishNoTextShownIsLeftInGerman) {
    goThroughEveryText("en");
    const QStringList german = germanPieces();
    // With an empty or very short list the search below would pass without having tested much.
    ASSERT_GT(german.size(), 30);
    // German words that English keeps: the initial figure captions and the language's own name.
    const QStringList kept = {"LEinnahmen", "LAndieorg", "LGewinn", "Deutsch"};
    // Catches German that never reached the translation file and so gives no piece, as far as it
    // has an umlaut or ß.
    const QRegularExpression germanLetters(QStringLiteral("[äöüÄÖÜß]"));
    for (QString text : everyText()) {
        const QString original = text;
        // Has to come before the search: "LEinnahmen", for one, contains the overview's German
        // header "Einnahmen" and would be reported though it is meant to stay.
        for (const QString& word : kept) {
            text.remove(word);
        }
        EXPECT_FALSE(text.contains(germanLetters)) << original.toStdString();
        // Looks for a piece inside the text, not for equality, since a text such as the about
        // box's holds several pieces with values between them.
        for (const QString& piece : german) {
            EXPECT_FALSE(text.contains(piece))
                << original.toStdString() << " holds " << piece.toStdString();
        }
    }
}

}  // namespace
}  // namespace quorvane::testing
