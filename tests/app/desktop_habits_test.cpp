/*
 * Drives the main window with Qt key presses, context-menu events and triggered actions, then
 * checks what the window shows, what its dialogs were asked and what the settings file holds. Each
 * suite's SetUp writes the characters' logs and the settings before the test calls start(), so
 * that the window opens on known rows. An answer to a text question is queued on the dialogs
 * object before the action that asks it, and the outcome is read straight after. Tests that send
 * shortcuts call activate() first, as a shortcut works only in the active window.
 */
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <optional>
#include <ostream>
#include <string>

#include "app/overview_window.h"
#include "tests/app/window_fixture.h"

// What users of a desktop program expect of it beside the work it does: the usual keys, the
// context menus, the help menu.
namespace quorvane::testing {
namespace {

// Presses the platform's first key for a standard command in the active window.
void press(QWidget& window, QKeySequence::StandardKey command) {
    const QList<QKeySequence> keys = QKeySequence::keyBindings(command);
    // constFirst() needs a list that isn't empty, so a platform without a binding fails here. The
    // assertion leaves only this helper: the calling test records the failure and goes on.
    ASSERT_FALSE(keys.isEmpty()) << "the platform has no key for command " << command;
    QTest::keySequence(&window, keys.constFirst());
}

// Shows window in front, where its shortcuts work.
void activate(QWidget& window) {
    window.show();
    window.activateWindow();
    // Activation is granted by the window system some time after it is asked for, so a key sent at
    // once could be lost or go to another window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The platform may tell of another window's activation still: the keys go to this one.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, kDeadlineMs));
}

class KeysTest : public WindowTest {
  protected:
    void SetUp() override {
        // Two lines with no item word in common, so that a filter for "robot" or "nano" leaves
        // exactly one of them.
        addCharacter("Acc", "Alpha", "9 credits: Robot Junk\r\n1 credits: Nano Crystal\r\n");
        writeSettings(storedSettings(gameDir()));
    }
};

TEST_F(KeysTest, TheQuitKeyClosesTheWindowAndSavesAsTheMenuDoes) {
    auto form = start();
    activate(*form);
    // The platform's key where it has one; Ctrl+Q everywhere.
    const QList<QKeySequence> keys = child<QAction>(*form, "quitAction").shortcuts();
    // Runs no round where the platform has no quit key; the Ctrl+Q pressed below is tested in
    // either case.
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Quit)) {
        EXPECT_TRUE(keys.contains(key)) << key.toString().toStdString();
    }
    QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_FALSE(form->isVisible());
    // Read after the window has gone: SetUp added one character, so the saved count is 1.
    EXPECT_NE(settingsBytes().find("[Charcount]\r\nChars=1\r\n"), std::string::npos)
        << settingsBytes();
}

TEST_F(KeysTest, TheFindKeyPutsTheCursorInTheFilterWithItsTextSelectedAndEscapeEmptiesIt) {
    auto form = start();
    activate(*form);
    click(*form, 0);
    filterEdit(*form).setText(QStringLiteral("robot"));
    // Takes the focus away from the filter, so that only the find key can have brought it back.
    characterList(*form).setFocus();
    ASSERT_EQ(logView(*form).lineCount(), 1u);

    press(*form, QKeySequence::Find);
    EXPECT_TRUE(filterEdit(*form).hasFocus());
    // The selection is what lets typing replace the filter: with the cursor merely at its end,
    // "nano" would make "robotnano" and match no line.
    EXPECT_EQ(filterEdit(*form).selectedText(), QStringLiteral("robot"));
    // Typing replaces the old filter.
    QTest::keyClicks(&filterEdit(*form), QStringLiteral("nano"));
    EXPECT_EQ(shownLines(*form), QStringList{"1 credits: Nano Crystal"});
    QTest::keyClick(&filterEdit(*form), Qt::Key_Escape);
    EXPECT_EQ(filterEdit(*form).text(), QString());
    // An empty filter shows both lines of the log again.
    EXPECT_EQ(logView(*form).lineCount(), 2u);
}

struct CloseKey {
    const char* name;
    QKeySequence keys;
};

// Found by GoogleTest through the argument's type; without it a failing case would be printed as
// raw bytes.
void PrintTo(const CloseKey& entry, std::ostream* out) {
    *out << entry.name;
}

class OverviewKeysTest : public KeysTest, public ::testing::WithParamInterface<CloseKey> {};

TEST_P(OverviewKeysTest, CloseTheOverviewAndLeaveTheMainWindowOpen) {
    auto form = start();
    trigger(*form, "overviewAction");
    // Becomes null by itself when the window is deleted, so the check after the key can tell a
    // deleted overview from a hidden one without touching freed memory. Both count as closed.
    QPointer<app::OverviewWindow> overview =
        form->findChild<app::OverviewWindow*>(QStringLiteral("overviewWindow"));
    ASSERT_NE(overview, nullptr);
    activate(*overview);
    QTest::keySequence(overview.data(), GetParam().keys);
    EXPECT_TRUE(overview.isNull() || !overview->isVisible());
    EXPECT_TRUE(form->isVisible());
}

// Where the platform has no close key, value() falls back to Escape and the second case repeats
// the first.
INSTANTIATE_TEST_SUITE_P(Keys, OverviewKeysTest,
                         ::testing::Values(CloseKey{"Escape", QKeySequence(Qt::Key_Escape)},
                                           CloseKey{"TheCloseKey",
                                                    QKeySequence::keyBindings(QKeySequence::Close)
                                                        .value(0, QKeySequence(Qt::Key_Escape))}),
                         [](const auto& info) { return std::string(info.param.name); });

// Opens widget's context menu at point, as a right click does.
void openContextMenu(QWidget& widget, QPoint point) {
    // Carries the point twice, in the widget's coordinates and in the screen's. sendEvent()
    // delivers it before returning, so callers can look at the menu at once and the event can live
    // on the stack.
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, widget.mapToGlobal(point));
    QApplication::sendEvent(&widget, &event);
}

class ContextMenuTest : public WindowTest {
  protected:
    void SetUp() override {
        addCharacter("Acc", "Alpha", "9 credits: Robot Junk\r\n1 credits: Nano Crystal\r\n");
        addCharacter("Acc", "Beta");
        // The last field of a character's line is its given name. Alpha is listed as Mirela; Beta
        // has none and is listed under its folder name. With "Alle" at the end the rows are 0
        // Mirela, 1 Beta, 2 Alle.
        writeSettings(storedSettings(gameDir(),
                                     "[Charcount]\r\nChars=2\r\n[Char1]\r\n"
                                     "Chars=Alpha,Acc,Mirela\r\n[Char2]\r\n"
                                     "Chars=Beta,Acc,\r\n"));
    }

    // Opens the list's context menu on row and returns it, open.
    static QMenu& characterMenuAt(const MainWindow& form, int row) {
        QListWidget& list = characterList(form);
        // visualItemRect() gives viewport coordinates, so the event goes to the viewport and not
        // to the list itself. The row must exist, as item() returns null for one that doesn't.
        openContextMenu(*list.viewport(), list.visualItemRect(list.item(row)).center());
        // Looked up by name whether or not it opened, so a caller has to check isVisible() itself.
        return child<QMenu>(form, "characterMenu");
    }
};

TEST_F(ContextMenuTest, TheLogsMenuCopiesTheSelectedLinesAndSelectsAllWithQtsKeysBeside) {
    auto form = start();
    click(*form, 0);
    openContextMenu(logView(*form), QPoint(20, 20));
    auto& menu = child<QMenu>(logView(*form), "logMenu");
    ASSERT_TRUE(menu.isVisible());
    auto& copy = child<QAction>(menu, "copyAction");
    auto& selectAll = child<QAction>(menu, "selectAllAction");
    EXPECT_EQ(menu.actions().first(), &copy);
    EXPECT_EQ(copy.text(), QStringLiteral("Kopieren"));
    EXPECT_EQ(selectAll.text(), QStringLiteral("Alles auswählen"));
    EXPECT_EQ(copy.shortcut(), QKeySequence(QKeySequence::Copy));
    EXPECT_EQ(selectAll.shortcut(), QKeySequence(QKeySequence::SelectAll));
    // Nothing selected yet: nothing to copy.
    EXPECT_FALSE(copy.isEnabled());
    // Works on the view behind the menu, whose text then comes back joined by a plain line feed
    // although the file has carriage returns too.
    selectAll.trigger();
    menu.hide();
    EXPECT_EQ(logView(*form).selectedText(),
              QStringLiteral("9 credits: Robot Junk\n1 credits: Nano Crystal"));

    // Emptied first, so that the text found below can only come from the copy action.
    QGuiApplication::clipboard()->clear();
    openContextMenu(logView(*form), QPoint(20, 20));
    // The same action object as at the first opening: its state has to follow the selection each
    // time the menu opens.
    EXPECT_TRUE(copy.isEnabled());
    copy.trigger();
    menu.hide();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("9 credits: Robot Junk\n1 credits: Nano Crystal"));
}

// A name given through the list's context menu, and what the list shows and the file keeps.
struct RenameCase {
    const char* name;
    int row;
    // An empty string is an answer of its own, which takes the given name away, and so can't stand
    // for a cancelled question.
    std::optional<const char*> typed;  // nullopt: the question is cancelled
    const char* asked;                 // the text the question starts with
    QStringList listed;
    const char* stored;  // the characters' lines at the close
    bool lineBreakMessage;
};

void PrintTo(const RenameCase& entry, std::ostream* out) {
    *out << entry.name;
}

// The same lines SetUp stores, for the cases in which the rename must not take effect.
const char kUnchanged[] = "[Char1]\r\nChars=Alpha,Acc,Mirela\r\n[Char2]\r\nChars=Beta,Acc,\r\n";

// The question starts with the name the list shows, so Beta is asked about as "Beta" though its
// stored name is empty. An empty answer for row 0 stores "Alpha,Acc," and lists Alpha again.
const RenameCase kRenameCases[] = {
    {"ANamedCharacterGetsAnotherName",
     0,
     "Mira",
     "Mirela",
     {"Mira", "Beta", "Alle"},
     "[Char1]\r\nChars=Alpha,Acc,Mira\r\n[Char2]\r\nChars=Beta,Acc,\r\n",
     false},
    {"AnUnnamedCharacterGetsAName",
     1,
     "Bee",
     "Beta",
     {"Mirela", "Bee", "Alle"},
     "[Char1]\r\nChars=Alpha,Acc,Mirela\r\n[Char2]\r\nChars=Beta,Acc,Bee\r\n",
     false},
    {"AnEmptyNameGivesTheFolderNameBack",
     0,
     "",
     "Mirela",
     {"Alpha", "Beta", "Alle"},
     "[Char1]\r\nChars=Alpha,Acc,\r\n[Char2]\r\nChars=Beta,Acc,\r\n",
     false},
    {"ANameWithALineBreakIsRefused",
     0,
     "Mi\nra",
     "Mirela",
     {"Mirela", "Beta", "Alle"},
     kUnchanged,
     true},
    {"CancelledChangesNothing",
     1,
     std::nullopt,
     "Beta",
     {"Mirela", "Beta", "Alle"},
     kUnchanged,
     false},
};

class RenameByMenuTest : public ContextMenuTest,
                         public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenameByMenuTest, RenamesAnyCharacterUnderTheRenameControlsRulesAndStoresItAtTheClose) {
    const RenameCase& entry = GetParam();
    auto form = start();
    QMenu& menu = characterMenuAt(*form, entry.row);
    EXPECT_TRUE(menu.isVisible());
    // No row was clicked before, so opening the menu must itself make its row the current one.
    EXPECT_EQ(characterList(*form).currentRow(), entry.row);
    auto& rename = child<QAction>(menu, "renameAction");
    EXPECT_EQ(rename.text(), QStringLiteral("Umbenennen …"));
    // With no text queued the scripted question ends as cancelled; it is still recorded, so one
    // request is expected in every case.
    if (entry.typed) {
        dialogs.queueText(QString::fromUtf8(*entry.typed));
    }
    rename.trigger();
    menu.hide();
    ASSERT_EQ(dialogs.textRequests().size(), 1u);
    EXPECT_EQ(dialogs.textRequests().front().text, QString::fromUtf8(entry.asked));
    EXPECT_EQ(dialogs.textRequests().front().title, QStringLiteral("Umbenennen"));
    EXPECT_EQ(dialogs.textRequests().front().label, QStringLiteral("Charname:"));
    EXPECT_EQ(listEntries(*form), entry.listed);
    EXPECT_EQ(dialogs.messages(),
              entry.lineBreakMessage
                  ? QStringList{QStringLiteral("Der Name darf keinen Zeilenumbruch enthalten.")}
                  : QStringList());
    // The new name is looked for in the file only after the close, which is when it is stored.
    close(*form);
    EXPECT_NE(settingsBytes().find(entry.stored), std::string::npos) << settingsBytes();
}

INSTANTIATE_TEST_SUITE_P(Names, RenameByMenuTest, ::testing::ValuesIn(kRenameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ContextMenuTest, F2RenamesTheCurrentCharacterAndTheRenameControlsFollowItsEntry) {
    auto form = start();
    activate(*form);
    click(*form, 1);
    ASSERT_TRUE(renameButton(*form).isVisible());
    characterList(*form).setFocus();
    dialogs.queueText(QStringLiteral("Bee"));
    QTest::keyClick(&characterList(*form), Qt::Key_F2);
    ASSERT_EQ(dialogs.textRequests().size(), 1u);
    EXPECT_EQ(listEntries(*form), (QStringList{"Mirela", "Bee", "Alle"}));
    // Named now: the controls offer no more, as after their own Ok; the notice names it anew.
    EXPECT_FALSE(renameButton(*form).isVisible());
    EXPECT_EQ(shownLines(*form), QStringList{"Der Char Bee hat nichts verkauft"});
    // An empty answer takes the name away again: the list goes back to "Beta" and the rename
    // controls return.
    dialogs.queueText(QString());
    QTest::keyClick(&characterList(*form), Qt::Key_F2);
    EXPECT_EQ(listEntries(*form), (QStringList{"Mirela", "Beta", "Alle"}));
    EXPECT_TRUE(renameButton(*form).isVisible());

    // "Alle" is no character: no menu, and F2 asks nothing.
    characterList(*form).setCurrentRow(2);
    QTest::keyClick(&characterList(*form), Qt::Key_F2);
    // Still the two requests from the renames above, so this F2 asked nothing.
    EXPECT_EQ(dialogs.textRequests().size(), 2u);
    characterMenuAt(*form, 2);
    EXPECT_FALSE(child<QMenu>(*form, "characterMenu").isVisible());
}

TEST_F(ContextMenuTest, TheHelpMenuTellsTheVersionTheLicencesQtAndWhereTheSettingsAre) {
    auto form = start();
    const QList<QAction*> menus = form->menuBar()->actions();
    auto& help = child<QMenu>(*form, "helpMenu");
    // back() needs a list that isn't empty.
    ASSERT_FALSE(menus.isEmpty());
    EXPECT_EQ(menus.back(), help.menuAction());
    EXPECT_EQ(help.title(), QStringLiteral("&Hilfe"));
    EXPECT_EQ(child<QAction>(help, "aboutAction").text(), QStringLiteral("Über Quorvane"));
    EXPECT_EQ(child<QAction>(help, "aboutQtAction").text(), QStringLiteral("Über Qt"));

    trigger(*form, "aboutAction");
    ASSERT_EQ(dialogs.aboutRequests().size(), 1u);
    const app::AboutRequest& about = dialogs.aboutRequests().front();
    EXPECT_EQ(about.title, QStringLiteral("Über Quorvane"));
    // The box shows the path with the platform's own separators, so the expected text is converted
    // likewise.
    const QString settingsFile = QDir::toNativeSeparators(QString::fromStdString(settingsPath()));
    for (const QString& told :
         {QStringLiteral("Quorvane " QUORVANE_VERSION), QStringLiteral("Lizenz: MIT"),
          QStringLiteral("Qt ") + QString::fromLatin1(qVersion()), QStringLiteral("LGPL"),
          QStringLiteral("HarfBuzz"), QStringLiteral("THIRD-PARTY.txt"), settingsFile}) {
        EXPECT_TRUE(about.text.contains(told))
            << told.toStdString() << " not in " << about.text.toStdString();
    }
    // Compared as folders, not as strings, so a different spelling of the same path still matches.
    EXPECT_EQ(QDir(about.folder), QDir(QString::fromStdString(settingsFolder.folder())));
    EXPECT_EQ(about.folderButton, QStringLiteral("Ordner öffnen"));

    trigger(*form, "aboutQtAction");
    // shown() holds both boxes in order, the program's own first, then Qt's.
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown().back().kind, ScriptedDialogs::Kind::AboutQt);
}

}  // namespace
}  // namespace quorvane::testing
