/*
 * Checks what the main window does with input, commands and a close that arrive while it is
 * searching a game folder for characters. The search handles pending events as it goes, so the
 * tests plant a timer first and then start the search; the timer's function runs inside it and
 * notes what it sees in local flags. Once the search has returned, the tests check those flags,
 * the list and the stored settings. The last test watches the progress dialog in two languages.
 */
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "tests/app/window_fixture.h"
#include "tests/support/case_name.h"

namespace quorvane::testing {
namespace {

// Runs action once, from the first pass over pending events after this call: inside a command or
// the start-up, the first pass of its scan.
void onNextEvents(std::function<void()> action) {
    // Must be called before the command it is to interrupt, because the command returns only after
    // its scan. The callers' lambdas capture locals by reference, which holds as long as the
    // action runs before the test function ends.
    QTimer::singleShot(0, qApp, std::move(action));
}

// The window of the start-up under way, before start() has returned it.
MainWindow* windowStarting() {
    // The test has no pointer to the window yet, so it is looked up among the application's
    // top-level widgets. The result is null if none is a MainWindow.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<MainWindow*>(widget)) {
            return window;
        }
    }
    return nullptr;
}

class ScanTest : public WindowTest {
  protected:
    // A game folder with Alpha and Beta, each with a log, and another with more characters;
    // more goes at the end of the settings.
    std::unique_ptr<MainWindow> startOnTwo(std::string_view more = {}) {
        addCharacter("Acc", "Alpha", "10 a\r\n");
        addCharacter("Acc", "Beta", "20 b\r\n");
        // Files and settings must all be in place before start(), which searches the game folder
        // named in the settings.
        for (int i = 0; i < kOtherCount; ++i) {
            other.writeFile("Prefs/Acc/Other" + std::to_string(i) + "/prefs.xml", "");
        }
        writeSettings(storedSettings(gameDir(), more));
        return start();
    }

    // The user picks a program file, not a folder; the settings then hold the folder it lies in.
    QString otherExe() const { return exePathIn(other.path()); }

    // The list shows one entry more than there are characters, so this folder gives 21 entries and
    // the first one, with Alpha and Beta, gives 3.
    static constexpr int kOtherCount = 20;
    TempDir other;
};

TEST_F(ScanTest, InputDuringTheGameFolderScanIsIgnoredAndASecondCommandDoesNotStart) {
    auto form = startOnTwo();
    click(*form, 1);
    ASSERT_EQ(shownLines(*form), QStringList{"20 b"});
    retype(nameEdit(*form), QStringLiteral("Bea"));
    dialogs.queuePick(otherExe());
    // A second pick lies ready so that a second command, if it did start, would get an answer and
    // show up as a second file request.
    dialogs.queuePick(exePath());
    bool ranInsideTheScan = false;
    bool controlsKept = false;
    onNextEvents([&] {
        // The old list of 3 entries still stands, which proves that this runs before the scan has
        // filled in the new one.
        ranInsideTheScan = characterList(*form).count() == 3;
        click(*form, 0);
        QTest::keyClick(&orgTaxSpin(*form), Qt::Key_Up);
        QTest::mouseClick(&renameButton(*form), Qt::LeftButton);
        QTest::keyClicks(&nameEdit(*form), QStringLiteral("x"));
        trigger(*form, "gameFolderAction");
        // None of the inputs above took effect: row 1 was not left for row 0, the tax was not
        // raised to 1, and the name did not become "Beax".
        controlsKept = characterList(*form).currentRow() == 1 && orgTaxSpin(*form).value() == 0 &&
                       nameEdit(*form).text() == QStringLiteral("Bea");
    });

    trigger(*form, "gameFolderAction");

    EXPECT_TRUE(ranInsideTheScan);
    EXPECT_TRUE(controlsKept);
    EXPECT_EQ(dialogs.fileRequests().size(), 1u);
    EXPECT_EQ(characterList(*form).count(), kOtherCount + 1);
    EXPECT_EQ(shownLines(*form), QStringList{"20 b"});
    EXPECT_EQ(orgTaxSpin(*form).value(), 0);
    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join(' ').toStdString();
    close(*form);
    // The new folder, no name given, and the org tax as it was.
    const std::string stored = settingsBytes();
    EXPECT_NE(stored.find("Verzeichnis=" + other.folder() + "\r\n"), std::string::npos);
    // "Bea" was typed but never confirmed, so it must not reach the file. A stored "Beta" would
    // not match this search.
    EXPECT_EQ(stored.find("Bea"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Orgsteuer=0\r\n"), std::string::npos) << stored;
}

TEST_F(ScanTest, CloseDuringTheGameFolderScanWaitsForItThenSavesTheNewList) {
    auto form = startOnTwo();
    dialogs.queuePick(otherExe());
    bool stayedOpen = false;
    onNextEvents([&] {
        // The close is put off, not lost: the window stays visible here and goes once the scan is
        // over.
        form->close();
        stayedOpen = form->isVisible();
    });

    trigger(*form, "gameFolderAction");
    EXPECT_TRUE(stayedOpen);
    // The postponed close is a posted event, and no event loop runs in the test, so it has to be
    // delivered by hand.
    QCoreApplication::sendPostedEvents();

    EXPECT_FALSE(form->isVisible());
    EXPECT_NE(settingsBytes().find("Verzeichnis=" + other.folder() + "\r\n"), std::string::npos);
    EXPECT_NE(settingsBytes().find("[Charcount]\r\nChars=20\r\n"), std::string::npos);
    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join(' ').toStdString();
}

TEST_F(ScanTest, CloseDuringTheStartUpScanWaitsForItThenSavesTheMergedList) {
    addCharacter("Acc", "Alpha");
    addCharacter("Acc", "Beta");
    // The settings know only Alpha, under the name Al, while the folder also holds Beta. The save
    // after the scan must therefore add Beta as the second character, with an empty name.
    writeSettings(
        storedSettings(gameDir(), "[Charcount]\r\nChars=1\r\n[Char1]\r\nChars=Alpha,Acc,Al\r\n"));
    bool closedInsideTheScan = false;
    onNextEvents([&] {
        // The variable form is not assigned until start() returns, hence the search for the
        // window.
        if (MainWindow* starting = windowStarting()) {
            closedInsideTheScan = true;
            starting->close();
        }
    });

    auto form = start();
    EXPECT_TRUE(closedInsideTheScan);
    EXPECT_TRUE(form->isVisible());
    QCoreApplication::sendPostedEvents();

    EXPECT_FALSE(form->isVisible());
    EXPECT_NE(settingsBytes().find("[Char2]\r\nChars=Beta,Acc,\r\n"), std::string::npos);
}

TEST_F(ScanTest, CloseBeforeTheWindowIsShownSavesAtOnceAndNoSearchFollows) {
    addCharacter("Acc", "Alpha");
    addCharacter("Acc", "Beta");
    writeSettings(storedSettings(
        gameDir(), "Orgsteuer=7\r\n[Charcount]\r\nChars=1\r\n[Char1]\r\nChars=Alpha,Acc,Al\r\n"));
    // As an end signal during the start-up has it: no event loop runs after the close.
    MainWindow form(settingsFolder.folder(), dialogs, translations);
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(form.searchingCharacters());
    const std::string saved = settingsBytes();
    EXPECT_NE(saved.find("Orgsteuer=7\r\n"), std::string::npos) << saved;
    // Beta exists on disk but is not stored: the list is saved as it was read, without a search.
    EXPECT_NE(saved.find("[Charcount]\r\nChars=1\r\n[Char1]\r\nChars=Alpha,Acc,Al\r\n"),
              std::string::npos)
        << saved;
    // Gives a search that might have been posted the chance to run; the list must stay empty all
    // the same.
    QCoreApplication::processEvents();
    EXPECT_EQ(characterList(form).count(), 0);
}

// The language stored, and the progress dialog's text in it.
struct ProgressCase {
    const char* name;
    // Added to the end of the settings by startOnTwo(). With nothing added the program shows
    // German.
    const char* stored;
    const char* label;
};

// Lets GoogleTest name the case in its messages instead of dumping the bytes of the struct.
void PrintTo(const ProgressCase& entry, std::ostream* out) {
    *out << entry.name;
}

const ProgressCase kProgressCases[] = {
    {"German", "", "Suche Charaktere …"},
    {"English", "[Quorvane]\r\nSprache=en\r\n", "Searching for characters…"},
};

// ScanTest already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ScanProgressTest : public ScanTest, public ::testing::WithParamInterface<ProgressCase> {};

TEST_P(ScanProgressTest, ScanLongerThanHalfASecondShowsItsProgressWithoutACancelButton) {
    auto form = startOnTwo(GetParam().stored);
    dialogs.queuePick(otherExe());
    // The starting values are ones the checks below reject, so a dialog that was never recorded
    // cannot pass.
    struct Seen {
        bool shown = false;
        QString label;
        int maximum = -1;
        int value = -1;
        bool cancelButton = true;
    } seen;
    const auto shownProgress = [&]() -> QProgressDialog* {
        for (QProgressDialog* progress : form->findChildren<QProgressDialog*>()) {
            if (progress->isVisible()) {
                return progress;
            }
        }
        return nullptr;
    };
    bool held = false;
    QTimer watcher;
    // An interval of 0 fires whenever the event loop gets a turn, and so again and again during
    // the scan.
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!held) {
            // Holds the scan at its first path, once it has collected its paths, until its half
            // second has passed and the progress shows; the next path sets its value.
            const auto* progress = form->findChild<QProgressDialog*>();
            // A maximum of 0 means that the number of paths is not known yet, which is too early
            // to hold the scan.
            if (progress == nullptr || progress->maximum() == 0) {
                return;
            }
            // Set once, so the scan is held a single time and later timeouts go on to the
            // recording below.
            held = true;
            EXPECT_TRUE(QTest::qWaitFor([&] { return shownProgress() != nullptr; }, kDeadlineMs));
            return;
        }
        // Records the first sight of the dialog after the hold, and only that one, while the scan
        // is still under way.
        if (QProgressDialog* progress = shownProgress(); progress != nullptr && !seen.shown) {
            seen = {true, progress->labelText(), progress->maximum(), progress->value(),
                    progress->findChild<QPushButton*>() != nullptr};
        }
    });
    watcher.start();

    trigger(*form, "gameFolderAction");
    watcher.stop();

    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.label, QString::fromUtf8(GetParam().label));
    EXPECT_EQ(seen.maximum, kOtherCount);
    // A value strictly between 0 and 20 shows that the dialog was seen in the middle of the scan,
    // with progress already counted.
    EXPECT_GT(seen.value, 0);
    EXPECT_LT(seen.value, kOtherCount);
    EXPECT_FALSE(seen.cancelButton);
    // The dialog may live on as a child of the window, but it must be hidden once the scan is
    // over.
    for (QProgressDialog* progress : form->findChildren<QProgressDialog*>()) {
        EXPECT_FALSE(progress->isVisible());
    }
    EXPECT_EQ(characterList(*form).count(), kOtherCount + 1);
}

INSTANTIATE_TEST_SUITE_P(Languages, ScanProgressTest, ::testing::ValuesIn(kProgressCases),
                         CaseName());

}  // namespace
}  // namespace quorvane::testing
