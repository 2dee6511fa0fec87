/*
 * Switches the language through the window's menu and checks the texts of the main window and the
 * overview, the settings written at close and what the next start shows. A change reaches the
 * windows through events, so a test waits for the file menu's title to turn before it compares the
 * rest. The texts are gathered into one Shown and held against the German or the English set. A
 * table of cases pairs what the settings held with what the user chose and what the close must
 * write.
 */
#include <QAbstractItemModel>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <optional>
#include <ostream>
#include <string>

#include "app/language.h"
#include "app/overview_window.h"
#include "tests/app/qt_own_texts.h"
#include "tests/app/window_fixture.h"
#include "tests/support/case_name.h"

namespace quorvane::testing {
namespace {

using app::Language;

// The title keeps the ampersand that marks its shortcut key, so callers compare with "&Datei" or
// "&File".
QString menuTitle(const MainWindow& form, const char* menu) {
    return child<QMenu>(form, menu).title();
}

bool checked(const MainWindow& form, const char* action) {
    return child<QAction>(form, action).isChecked();
}

// The languages' own texts that each window shows, to tell which one it shows.
struct Shown {
    QString fileMenu;
    QString allEntry;
    // This and the next two stay empty while no overview is open.
    QString overviewTitle;
    QString overviewHeader;
    QString overviewAllRow;
    // Tells the languages apart only when Beta is clicked: without a log, its view shows a
    // translated sentence.
    QString line;
    // The list's description without the tree's path.
    QString listDescription;
};

// Alpha with a log and Beta without one, in a game folder the settings know.
class LanguageMenuTest : public WindowTest {
  protected:
    void SetUp() override {
        addCharacter("Acc", "Alpha", "10 credits: a\r\n");
        addCharacter("Acc", "Beta");
    }

    // Null until the overview has been opened.
    static app::OverviewWindow* overviewOf(const MainWindow& form) {
        return form.findChild<app::OverviewWindow*>(QStringLiteral("overviewWindow"));
    }

    // What the window and its open overview show; the view's first line.
    static Shown shown(const MainWindow& form) {
        const app::OverviewWindow* overview = overviewOf(form);
        // Alpha and Beta are entries 0 and 1, so the entry for every log is at 2. value() gives an
        // empty string for a list that is too short, which then fails as a wrong text rather than
        // ending the test program.
        Shown texts{menuTitle(form, "fileMenu"), listEntries(form).value(2), {}, {}, {}, {}, {}};
        if (overview != nullptr) {
            const QAbstractItemModel& table =
                *child<QTableView>(*overview, "overviewTable").model();
            texts.overviewTitle = overview->windowTitle();
            texts.overviewHeader = table.headerData(0, Qt::Horizontal).toString();
            // The row for all characters is the last one, so its index comes from the row count.
            texts.overviewAllRow = table.data(table.index(table.rowCount() - 1, 0)).toString();
        }
        texts.line = shownLines(form).value(0);
        // Keeps the first two words: "Charaktere aus" followed by a path becomes "Charaktere aus",
        // whatever spaces the path has.
        texts.listDescription =
            characterList(form).accessibleDescription().section(QLatin1Char(' '), 0, 1);
        return texts;
    }

    // Waits for the window to show fileMenu, the sign that Qt's LanguageChange has come.
    static bool waitForLanguage(const MainWindow& form, const char* fileMenu) {
        // Handles events between its checks. Returns at once when the menu already reads so, and
        // false when the deadline passes.
        return QTest::qWaitFor([&] { return menuTitle(form, "fileMenu") == fileMenu; },
                               kDeadlineMs);
    }
};

// Compares text by text, so that a window only partly retranslated names the text it left behind.
void expectShown(const Shown& texts, bool german) {
    EXPECT_EQ(texts.fileMenu, german ? "&Datei" : "&File");
    EXPECT_EQ(texts.allEntry, german ? "Alle" : "All");
    EXPECT_EQ(texts.overviewTitle, german ? "Übersicht" : "Overview");
    EXPECT_EQ(texts.overviewHeader, german ? "Charakter" : "Character");
    EXPECT_EQ(texts.overviewAllRow, german ? "Alle" : "All");
    EXPECT_EQ(texts.line, german ? "Der Char Beta hat nichts verkauft"
                                 : "Character Beta has not sold anything");
    EXPECT_EQ(texts.listDescription, german ? "Charaktere aus" : "Characters from");
}

TEST_F(LanguageMenuTest,
       AChoiceRetranslatesTheOpenWindowsAtOnceIsStoredAndComesBackAtTheNextStart) {
    writeSettings(storedSettings(gameDir()));
    auto form = start();
    trigger(*form, "overviewAction");
    // Beta, whose line in the view is translated.
    click(*form, 1);
    expectShown(shown(*form), true);
    EXPECT_EQ(qtTexts(), qtTextsIn(Language::German));
    // Kept to show that a change of language touches the texts and not the figures.
    const QStringList figuresBefore = figures(*form);

    trigger(*form, "englishLanguageAction");
    ASSERT_TRUE(waitForLanguage(*form, "&File"));
    // The wait ends as soon as the main window's menu has turned. Events still queued, such as
    // those for the overview, are delivered here before the texts are compared.
    QCoreApplication::sendPostedEvents();
    expectShown(shown(*form), false);
    EXPECT_EQ(label(*form, "incomeCaption").text(), "Income:");
    EXPECT_EQ(figures(*form), figuresBefore);
    EXPECT_EQ(qtTexts(), qtTextsIn(Language::English));
    EXPECT_TRUE(checked(*form, "englishLanguageAction"));
    EXPECT_FALSE(checked(*form, "systemLanguageAction"));
    close(*form);
    EXPECT_NE(settingsBytes().find("[Quorvane]\r\nSprache=en\r\n"), std::string::npos)
        << settingsBytes();
    // The first window is gone before the second starts, so the second can know the choice only
    // from the settings file.
    form.reset();

    // The next start shows English from its first text on.
    auto second = start();
    EXPECT_EQ(menuTitle(*second, "fileMenu"), "&File");
    EXPECT_EQ(listEntries(*second).value(2), "All");
    EXPECT_TRUE(checked(*second, "englishLanguageAction"));
    // The same steps the other way round: the stored "en" must give way to "de".
    trigger(*second, "overviewAction");
    click(*second, 1);
    trigger(*second, "germanLanguageAction");
    ASSERT_TRUE(waitForLanguage(*second, "&Datei"));
    QCoreApplication::sendPostedEvents();
    expectShown(shown(*second), true);
    close(*second);
    EXPECT_NE(settingsBytes().find("[Quorvane]\r\nSprache=de\r\n"), std::string::npos)
        << settingsBytes();
}

// What the settings hold of the language, what the user chooses, and what the close leaves.
struct StoredCase {
    const char* name;
    const char* stored;  // the section, or ""
    const char* chosen;  // the command the user chooses, or nullptr
    const char* checkedAtStart;
    const char* fileMenu;  // what the window shows after the choice
    const char* written;   // the section after the close, or "" for none
};

// GoogleTest finds this by the argument's type and prints the case's name instead of its raw
// bytes.
void PrintTo(const StoredCase& entry, std::ostream* out) {
    *out << entry.name;
}

// Without a choice the section comes back as it was, even with "fr", which shows the system's
// language. Choosing a language writes its code. Choosing the system's empties a stored value,
// "Sprache=en" becoming "Sprache=", but adds no section where none was.
const StoredCase kStoredCases[] = {
    {"NeverChosen", "", nullptr, "systemLanguageAction", "&Datei", ""},
    {"SystemChosenWhereNoneIsStored", "", "systemLanguageAction", "systemLanguageAction", "&Datei",
     ""},
    {"GermanChosenWhereNoneIsStored", "", "germanLanguageAction", "systemLanguageAction", "&Datei",
     "[Quorvane]\r\nSprache=de\r\n"},
    {"EnglishStored", "[Quorvane]\r\nSprache=en\r\n", nullptr, "englishLanguageAction", "&File",
     "[Quorvane]\r\nSprache=en\r\n"},
    {"GermanChosenOverEnglish", "[Quorvane]\r\nSprache=en\r\n", "germanLanguageAction",
     "englishLanguageAction", "&Datei", "[Quorvane]\r\nSprache=de\r\n"},
    {"SystemChosenOverEnglish", "[Quorvane]\r\nSprache=en\r\n", "systemLanguageAction",
     "englishLanguageAction", "&Datei", "[Quorvane]\r\nSprache=\r\n"},
    {"AValueOfNeitherIsTheSystemsAndStays", "[Quorvane]\r\nSprache=fr\r\n", nullptr,
     "systemLanguageAction", "&Datei", "[Quorvane]\r\nSprache=fr\r\n"},
};

// LanguageMenuTest is already a test fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class StoredLanguageTest : public LanguageMenuTest,
                           public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredLanguageTest, IsShownCheckedAndWrittenBackOnlyWhenTheUserChoseOne) {
    const StoredCase& entry = GetParam();
    // As a close writes it, so that the file comes back byte for byte unless a choice changed it.
    const std::string saved =
        "[ProgrammIntern]\r\nFirstrun=0\r\n[Charcount]\r\nChars=2\r\n[Char1]\r\nChars=Alpha,Acc,"
        "\r\n[Char2]\r\nChars=Beta,Acc,\r\n[AnarchyOnline]\r\nOrgsteuer=0\r\nVerzeichnis=" +
        gameDir() + "\r\n";
    // The section goes last, where the close is expected to write it too, so the whole file can be
    // compared.
    writeSettings(saved + entry.stored);
    auto form = start();
    EXPECT_TRUE(checked(*form, entry.checkedAtStart));
    if (entry.chosen != nullptr) {
        trigger(*form, entry.chosen);
        // The check mark moves with the command itself, before the wait for the new texts.
        EXPECT_TRUE(checked(*form, entry.chosen));
    }
    EXPECT_TRUE(waitForLanguage(*form, entry.fileMenu))
        << menuTitle(*form, "fileMenu").toStdString();
    close(*form);
    EXPECT_EQ(settingsBytes(), saved + entry.written);
}

INSTANTIATE_TEST_SUITE_P(Choices, StoredLanguageTest, ::testing::ValuesIn(kStoredCases),
                         CaseName());

TEST_F(LanguageMenuTest, TheSystemLanguageFollowsTheSystemsLanguagesUntilTheUserChoosesAnother) {
    writeSettings(storedSettings(gameDir()));
    // The window is built by hand here to give it these system languages. They are declared before
    // it and so outlive it.
    app::Translations british{QStringList{"en-GB", "en"}};
    MainWindow form(settingsFolder.folder(), dialogs, british);
    form.show();
    ASSERT_TRUE(charactersSearched(form));
    EXPECT_EQ(menuTitle(form, "fileMenu"), "&File");
    EXPECT_TRUE(checked(form, "systemLanguageAction"));
    EXPECT_EQ(child<QAction>(form, "systemLanguageAction").text(), "System language");

    trigger(form, "germanLanguageAction");
    ASSERT_TRUE(waitForLanguage(form, "&Datei"));
    EXPECT_EQ(child<QAction>(form, "systemLanguageAction").text(), "Systemsprache");
    // Back to the system's language means back to English here, not to the German chosen in
    // between.
    trigger(form, "systemLanguageAction");
    ASSERT_TRUE(waitForLanguage(form, "&File"));
    form.close();
    // System over a file that held no language writes none.
    EXPECT_EQ(settingsBytes().find("[Quorvane]"), std::string::npos) << settingsBytes();
}

TEST_F(LanguageMenuTest, InEnglishTheLastEntryReadsAllAndANameAlleStillShowsEveryLog) {
    addCharacter("Acc", "Gamma", "7 credits: g\r\n");
    writeSettings(storedSettings(gameDir(),
                                 "[Charcount]\r\nChars=3\r\n[Char1]\r\nChars=Alpha,Acc,Alle\r\n"
                                 "[Char2]\r\nChars=Beta,Acc,\r\n[Char3]\r\nChars=Gamma,Acc,All\r\n"
                                 "[Quorvane]\r\nSprache=en\r\n"));
    auto form = start();
    // Alpha is named "Alle" and Gamma "All" by the settings, so entries 2 and 3 read the same: the
    // first is Gamma, the second the entry for every log.
    ASSERT_EQ(listEntries(*form), (QStringList{"Alle", "Beta", "All", "All"}));
    const QStringList everyLog = {"10 credits: a", "7 credits: g"};
    // The name "Alle" stands for every log even while the window is English, so this shows Gamma's
    // line beside Alpha's own.
    click(*form, 0);
    EXPECT_EQ(shownLines(*form), everyLog);
    // A name of the user's that reads as the entry of every log is a name.
    click(*form, 2);
    EXPECT_EQ(shownLines(*form), QStringList{"7 credits: g"});
    click(*form, 3);
    EXPECT_EQ(shownLines(*form), everyLog);
}

TEST_F(LanguageMenuTest, ALogShownStaysWhereItIsScrolledWhenTheLanguageChanges) {
    std::string log;
    for (int i = 0; i < 500; ++i) {
        log += std::to_string(i) + " credits: line\r\n";
    }
    // Takes the place of the one-line log from the set-up; the count of 500 at the end relies on
    // it.
    addCharacter("Acc", "Alpha", log);
    writeSettings(storedSettings(gameDir()));
    auto form = start();
    click(*form, 0);
    app::LogView& view = logView(*form);
    view.setFocus();
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(&view, Qt::Key_PageDown);
    }
    const std::size_t top = view.topLine();
    // Were the view still at its top, the comparison after the change would hold even if the view
    // had jumped back to the start.
    ASSERT_GT(top, 0u);

    trigger(*form, "englishLanguageAction");
    ASSERT_TRUE(waitForLanguage(*form, "&File"));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(view.topLine(), top);
    // The log is shown whole and once after the change, neither cut nor appended to itself.
    EXPECT_EQ(shownLines(*form).size(), 500);
}

}  // namespace
}  // namespace quorvane::testing
