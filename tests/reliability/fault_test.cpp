/*
 * Drives the program's window through start-up, clicks, commands and close while the files around
 * it are missing, not writable, of the wrong kind or oddly arranged. The tests then check the
 * dialogs shown, the lists and figures in the window, and the bytes left in the settings file. A
 * test typically fills a game folder, writes settings that point to it, starts the window, and
 * only then damages something or acts on it. File dialog answers are queued before the step that
 * asks for them, and the messages and errors shown are recorded for comparison. Cases that differ
 * only in their set-up are tables of functions run by parameterized suites.
 */
#ifdef __linux__
#include <sys/mount.h>
#include <sys/stat.h>
#endif

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "tests/app/window_fixture.h"
#include "tests/reliability/entry_state.h"
#include "tests/support/case_name.h"
#include "tests/support/full_disk_test.h"
#include "tests/support/mounts.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

const QString kCommandCancelled =
    QStringLiteral("Sie haben kein Anarchy Online-Verzeichnis ausgewählt.");
const QString kPickFolder = QStringLiteral("Bitte wählen Sie das Anarchy Online Verzeichnis aus");
// What the window shows while it has no sales to add up, whatever the org tax.
const QStringList kZeroFigures = {"0 Credits", "0 Credits", "0 Credits"};

// Windows on a game folder with German digit grouping.
class FaultTest : public WindowTest {
  protected:
    // The settings must be on disk before start(), so that the window comes up with the game
    // folder and the given sections already stored.
    std::unique_ptr<MainWindow> startWith(std::string_view sections) {
        writeSettings(storedSettings(gameDir(), sections));
        return start();
    }

    // A member, so that it is in force before the test body runs and until the fixture goes;
    // figures such as "10.000 Credits" depend on it.
    const GermanDigits digits;
};

#ifdef __linux__
// Linux only: the immutable flag and a small mounted file system, which Windows lacks.

// Makes a file that nobody, not even root, may replace or change, for as long as it lives.
class ImmutableFile {
  public:
    // A flag that cannot be set is recorded, not reported as a failure, so the caller has to ask
    // ok() before relying on the file being immutable.
    explicit ImmutableFile(const fs::path& file) : file_(file) { ok_ = setImmutable(file_, true); }
    // The flag must be lifted again, or the temporary folder holding the file could not be
    // deleted. It is left alone if it was never set here.
    ~ImmutableFile() {
        if (ok_) {
            setImmutable(file_, false);
        }
    }
    // Not copyable: the first copy destroyed would lift the flag while the other still counts on
    // it.
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

    bool ok() const { return ok_; }

  private:
    fs::path file_;
    bool ok_ = false;
};

// The unwritable folder is tried in main_window_test.cpp; here the folder takes the new file but
// the old one cannot be replaced, so the written temporary must go again.
TEST_F(FaultTest, SettingsFileThatCannotBeReplacedShowsOneErrorAndLeavesNoTemporary) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can make a file that a rename cannot replace";
    }
    addCharacter("Acc", "Alpha");
    // The same bytes that startWith("") writes below, kept to show at the end that the failed save
    // changed nothing.
    const std::string stored = storedSettings(gameDir());
    auto form = startWith("");
    typeOrgTax(*form, 30);
    // Comes after startWith, which has to write this very file. Being declared after the window,
    // it also lifts the flag before the window is destroyed.
    ImmutableFile immutable(settingsPath());
    if (!immutable.ok()) {
        GTEST_SKIP() << "this file system has no immutable flag";
    }

    // Closed twice on purpose: the list of errors below must still hold a single entry.
    close(*form);
    close(*form);

    EXPECT_EQ(dialogs.errors(),
              QStringList{"Unable to write to " + QString::fromStdString(settingsPath()) + "."});
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(settingsBytes(), stored);
    // How far the logs were read is kept beside it, in a file of its own.
    EXPECT_EQ(entriesOf(settingsFolder.path()),
              (std::set<std::string>{"QuorvaneCfg.ini", "QuorvaneStand.txt"}));
}

// Runs in a child process: a window whose settings folder is a small full file system is
// closed. Reports every difference from the expected on stderr.
int closeOnFullDisk() {
    TempDir settingsFolder;
    TempDir game;
    // Left with a code of its own, so that a system where nothing can be mounted is told apart
    // from an expectation that failed.
    if (!mountSmallFileSystem(settingsFolder.path())) {
        return kNoSmallFileSystem;
    }
    ChildExpectations expect;
    game.writeFile("Prefs/Acc/Alpha/prefs.xml", "");
    game.writeFile("Prefs/Acc/Beta/prefs.xml", "");
    const std::string stored = storedSettings(
        game.folder(), "[Charcount]\r\nChars=1\r\n[Char1]\r\nChars=Alpha,Acc,Al\r\n");
    // Written before the filler takes the remaining space; afterwards there would be no room for
    // it.
    const fs::path settingsFile = settingsFolder.writeFile("QuorvaneCfg.ini", stored);
    expect(fillUp(settingsFolder.path() / "filler"), "the file system did not fill up");
    {
        // The inner block destroys the window before the files are checked and the file system is
        // unmounted, so anything it does on its way out is covered too.
        ScriptedDialogs dialogs;
        app::Translations translations{QStringList()};
        MainWindow form(settingsFolder.folder(), dialogs, translations);
        form.show();
        // The search for characters can still be running after show(), so its end is awaited
        // before anything is typed or closed.
        expect(charactersSearched(form), "the characters' search did not end");
        typeOrgTax(form, 30);
        form.close();
        const QStringList expected = {"Unable to write to " +
                                      QString::fromStdString(settingsFile.string()) + "."};
        expect(dialogs.errors() == expected,
               "errors shown: " + dialogs.errors().join(QStringLiteral(" | ")).toStdString());
        expect(dialogs.messages().isEmpty(), "a message was shown");
        expect(!form.isVisible(), "the window stayed open");
    }
    expect(readFileBytes(settingsFile) == stored, "the settings file changed");
    // An exact set, so a temporary left by the failed save would show as a third name. It has to
    // be read before the unmount, after which the path no longer leads to the small file system.
    expect(entriesOf(settingsFolder.path()) == std::set<std::string>{"QuorvaneCfg.ini", "filler"},
           "the full disk holds more than the old file and the filler");
    ::umount2(settingsFolder.path().c_str(), MNT_DETACH);
    return expect.exitCode();
}

TEST(FullDiskDeathTest, SaveOnAFullDiskShowsOneErrorTheWindowClosesAndTheOldFileStays) {
    expectAsExpectedOnAFullDisk(closeOnFullDisk);
}
#endif  // __linux__

// Entries named like the log that are no file to read: each counts as no log, and none blocks.
struct NotAFileCase {
    const char* name;
    // Gets the path the log would have, which must still be free. It returns void because
    // ASSERT_EQ, used for the FIFO, can only leave a function that returns nothing.
    void (*make)(const fs::path& log);
};

// A plain blocking open of the FIFO for reading would wait for a writer that never comes, so a
// mistake there shows as a hang. The broken link is listed in its folder, yet opening it finds
// nothing.
const NotAFileCase kNotAFile[] = {
    {"Folder", [](const fs::path& log) { fs::create_directory(log); }},
#ifndef _WIN32
    // Windows has no FIFOs, and Wine makes no symbolic links.
    {"Fifo", [](const fs::path& log) { ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0); }},
    {"BrokenLink", [](const fs::path& log) { fs::create_symlink("nowhere", log); }},
#endif
};

// GoogleTest finds this by the argument's type and prints the case's name in its messages instead
// of the raw bytes of the struct.
void PrintTo(const NotAFileCase& entry, std::ostream* out) {
    *out << entry.name;
}

class NotAFileTest : public FaultTest, public ::testing::WithParamInterface<NotAFileCase> {};

TEST_P(NotAFileTest, LogThatIsNoFileShowsTheNoticeAndAlleLeavesItOut) {
    addCharacter("Acc", "Alpha");
    addCharacter("Acc", "Beta", "5 b\r\n");
    GetParam().make(game.path() / "Prefs/Acc/Alpha/Playershoplog.html");
    auto form = startWith("");

    click(*form, 0);
    EXPECT_EQ(shownLines(*form), QStringList{"Der Char Alpha hat nichts verkauft"});
    EXPECT_EQ(figures(*form), kZeroFigures);
    // The rows are Alpha, Beta and "Alle", so this is "Alle": it shows Beta's line alone, without
    // a notice for Alpha.
    click(*form, 2);
    EXPECT_EQ(shownLines(*form), QStringList{"5 b"});
    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Entries, NotAFileTest, ::testing::ValuesIn(kNotAFile), CaseName());

// A settings folder below the user's config folder (as $XDG_CONFIG_HOME/Quorvane is) that cannot
// be made: the config folder is a file, or a folder that takes no new entries.
struct UnmakeableFolderCase {
    const char* name;
    // Makes the config folder; false where this system cannot.
    bool (*make)(const fs::path& config, std::optional<ReadOnlyFolder>& readOnly);
};

const UnmakeableFolderCase kUnmakeableFolders[] = {
    {"ConfigFolderIsAFile",
     [](const fs::path& config, std::optional<ReadOnlyFolder>&) {
         // The unnamed stream is closed at the end of this statement, so the file exists when it
         // is checked. No folder can be made below a regular file, not even by root.
         std::ofstream(config) << "not a folder";
         return fs::is_regular_file(config);
     }},
    {"ConfigFolderIsReadOnly",
     [](const fs::path& config, std::optional<ReadOnlyFolder>& readOnly) {
         fs::create_directory(config);
         // The guard is placed in the caller's optional so that it outlives this function; a local
         // one would end on return, before the window is even started.
         return readOnly.emplace(config).ok();
     }},
};

void PrintTo(const UnmakeableFolderCase& entry, std::ostream* out) {
    *out << entry.name;
}

class UnmakeableSettingsFolderTest : public FaultTest,
                                     public ::testing::WithParamInterface<UnmakeableFolderCase> {};

TEST_P(UnmakeableSettingsFolderTest, FirstRunShowsTheWriteErrorAndListsThePickedFoldersCharacters) {
    addCharacter("Acc", "Alpha", "10 a\r\n");
    addCharacter("Acc", "Beta");
    const fs::path config = settingsFolder.path() / "config";
    // Declared before the window and so destroyed after it: the folder stays as the case made it
    // until the window is gone.
    std::optional<ReadOnlyFolder> readOnly;
    if (!GetParam().make(config, readOnly)) {
        GTEST_SKIP() << "this file system cannot make a folder read-only";
    }
    const std::string settingsFile = (config / "Quorvane" / "QuorvaneCfg.ini").string();
    // Queued before the window exists, because a first run asks for the folder during start-up.
    dialogs.queuePick(exePath());

    MainWindow form((config / "Quorvane").string(), dialogs, translations);
    form.show();
    ASSERT_TRUE(charactersSearched(form));

    EXPECT_EQ(dialogs.messages(), QStringList{kPickFolder});
    EXPECT_EQ(dialogs.errors(),
              QStringList{"Unable to write to " + QString::fromStdString(settingsFile) + "."});
    // The picked folder is used for this session although it could not be stored.
    EXPECT_EQ(listEntries(form), (QStringList{"Alpha", "Beta", "Alle"}));
    click(form, 0);
    EXPECT_EQ(shownLines(form), QStringList{"10 a"});
    // The close tries again and tells of it again; the window closes.
    form.close();
    // One error from the first run and one from the close.
    EXPECT_EQ(dialogs.errors().size(), 2);
    EXPECT_FALSE(form.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Folders, UnmakeableSettingsFolderTest,
                         ::testing::ValuesIn(kUnmakeableFolders), CaseName());

TEST_F(FaultTest, GameFolderRemovedWhileRunningShowsNoticesAndLosesNoCharacterAtClose) {
    addCharacter("Acc", "Alpha", "10 a\r\n");
    addCharacter("Acc", "Beta", "20 b\r\n");
    const std::string characters =
        "[Charcount]\r\nChars=2\r\n[Char1]\r\nChars=Alpha,Acc,Al\r\n[Char2]\r\nChars=Beta,Acc,\r\n";
    auto form = startWith(characters);
    click(*form, 0);
    ASSERT_EQ(shownLines(*form), QStringList{"10 a"});

    // Removed only after the list was filled and one log was read, so the window still holds
    // characters whose files are gone.
    fs::remove_all(game.path());

    click(*form, 1);
    EXPECT_EQ(shownLines(*form), QStringList{"Der Char Beta hat nichts verkauft"});
    EXPECT_EQ(figures(*form), kZeroFigures);
    EXPECT_TRUE(nameEdit(*form).isVisible());
    click(*form, 0);
    // The notice uses the stored nickname, Al for Alpha; Beta has an empty one and appears under
    // its own name.
    EXPECT_EQ(shownLines(*form), QStringList{"Der Char Al hat nichts verkauft"});
    // "Alle" without any log stays empty, unlike a single character, which gets a notice.
    click(*form, 2);
    EXPECT_EQ(shownLines(*form), QStringList{});
    EXPECT_EQ(figures(*form), kZeroFigures);
    typeOrgTax(*form, 40);
    EXPECT_EQ(figures(*form), kZeroFigures);
    close(*form);

    EXPECT_TRUE(dialogs.shown().empty());
    // Only the org tax is new. Both characters keep their entries, Al's nickname included, though
    // their folders no longer exist.
    EXPECT_EQ(settingsBytes(), storedSettings(gameDir(), "Orgsteuer=40\r\n" + characters));
}

TEST_F(FaultTest, GameFolderCommandWorksAfterTheGameFolderWasRemoved) {
    addCharacter("Acc", "Alpha", "10 a\r\n");
    TempDir other;
    other.writeFile("Prefs/Acc/Gamma/prefs.xml", "");
    other.writeFile("Prefs/Acc/Gamma/Playershoplog.html", "7 g\r\n");
    auto form = startWith("");
    const QString removedExe = exePath();
    fs::remove_all(game.path());

    // A cancelled choice shows the message and leaves the list as it was, even though the folder
    // behind it is gone.
    dialogs.queueCancel();
    trigger(*form, "gameFolderAction");
    EXPECT_EQ(dialogs.messages(), QStringList{kCommandCancelled});
    EXPECT_EQ(listEntries(*form), (QStringList{"Alpha", "Alle"}));

    // Picking a program path that no longer exists is accepted without an error, but no characters
    // are found there, so only "Alle" remains.
    dialogs.queuePick(removedExe);
    trigger(*form, "gameFolderAction");
    EXPECT_EQ(listEntries(*form), QStringList{"Alle"});

    dialogs.queuePick(exePathIn(other.path()));
    trigger(*form, "gameFolderAction");
    EXPECT_EQ(listEntries(*form), (QStringList{"Gamma", "Alle"}));
    click(*form, 0);
    EXPECT_EQ(shownLines(*form), QStringList{"7 g"});
    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join(' ').toStdString();
}

#ifndef _WIN32
// Not on Windows: Wine makes no symbolic links, a walk there leaves out what lies past MAX_PATH
// (as common's Windows tests show), and names are in the ANSI code page (windows_window_test.cpp
// tries those) and hold no line break.

// Prefs trees that a careless walk would loop in, run out of descriptors on, or misread.
struct TreeCase {
    const char* name;
    void (*build)(const TempDir& game);
    QStringList list;
    QStringList alleLines;
};

// Appends one "/d" per level: deepFolder("Prefs/Acc/Beta", 2) gives "Prefs/Acc/Beta/d/d". A walk
// that kept a descriptor open for every level would hold some 200 of them in the deep case.
std::string deepFolder(std::string_view below, int levels) {
    std::string path(below);
    for (int i = 0; i < levels; ++i) {
        path += "/d";
    }
    return path;
}

const TreeCase kTrees[] = {
    {"LinkCycle",
     [](const TempDir& game) {
         game.writeFile("Prefs/Acc/Alpha/prefs.xml", "");
         game.writeFile("Prefs/Acc/Alpha/Playershoplog.html", "1 alpha\r\n");
         // Link targets count from the link's own folder: "up" leads back to Prefs, "self" to
         // Alpha itself, and "Mirror" offers Acc under a second name. Following them would loop,
         // or find Alpha and its log more than once.
         fs::create_directory_symlink("../..", game.path() / "Prefs/Acc/Alpha/up");
         fs::create_directory_symlink(".", game.path() / "Prefs/Acc/Alpha/self");
         fs::create_directory_symlink("Acc", game.path() / "Prefs/Mirror");
     },
     {"Alpha", "Alle"},
     {"1 alpha"}},
    {"TwoHundredLevelsDeep",
     [](const TempDir& game) {
         game.writeFile("Prefs/Acc/Alpha/prefs.xml", "");
         game.writeFile("Prefs/Acc/Alpha/Playershoplog.html", "1 alpha\r\n");
         game.writeFile(deepFolder("Prefs/Acc/Alpha", 200) + "/Playershoplog.html", "2 deep\r\n");
         // Beta has nothing but a prefs.xml 200 levels down, and is still expected in the list
         // under the name of the folder directly below the account.
         game.writeFile(deepFolder("Prefs/Acc/Beta", 200) + "/prefs.xml", "");
     },
     {"Alpha", "Beta", "Alle"},
     {"1 alpha", "2 deep"}},
    {"NamesThatAreNotUtf8",
     [](const TempDir& game) {
         // The bytes E4 and FF are not valid UTF-8 here, so the list is expected to show U+FFFD
         // for each. In the log's text, FC is expected to read as "ü".
         game.writeFile("Prefs/Acc\xE9/Ch\xE4r\xFF/prefs.xml", "");
         game.writeFile("Prefs/Acc\xE9/Ch\xE4r\xFF/Playershoplog.html", "3 M\xFCller\r\n");
     },
     {QStringLiteral(u"Ch\uFFFDr\uFFFD"), "Alle"},
     {QStringLiteral("3 Müller")}},
    // The settings file could not hold such a folder's name; its log is still part of "Alle".
    {"FolderNamesWithLineBreaks",
     [](const TempDir& game) {
         game.writeFile("Prefs/Acc/Alpha/prefs.xml", "");
         game.writeFile("Prefs/Acc/Be\nta/prefs.xml", "");
         game.writeFile("Prefs/Acc/Be\nta/Playershoplog.html", "2 beta\r\n");
         // Gamma's own name is harmless, but the carriage return in its account's name is enough
         // to keep it off the list.
         game.writeFile("Prefs/Ac\rc/Gamma/prefs.xml", "");
     },
     {"Alpha", "Alle"},
     {"2 beta"}},
};

void PrintTo(const TreeCase& tree, std::ostream* out) {
    *out << tree.name;
}

class PrefsTreeTest : public FaultTest, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(PrefsTreeTest, StartUpListsEveryCharacterOnceAndAlleShowsEveryLogOnce) {
    GetParam().build(game);
    auto form = startWith("");
    EXPECT_EQ(listEntries(*form), GetParam().list);
    // Stops before the last row, which is "Alle". Opening each character's log first checks that
    // "Alle" does not then show a line twice.
    for (int row = 0; row < characterList(*form).count() - 1; ++row) {
        click(*form, row);
    }
    click(*form, characterList(*form).count() - 1);
    EXPECT_EQ(shownLines(*form), GetParam().alleLines);
    close(*form);
    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join(' ').toStdString();

    // The second window starts from the settings the first one saved, so a character stored twice
    // or under a changed name would alter the list.
    auto second = start();
    EXPECT_EQ(listEntries(*second), GetParam().list);
}

INSTANTIATE_TEST_SUITE_P(Trees, PrefsTreeTest, ::testing::ValuesIn(kTrees), CaseName());
#endif  // _WIN32

TEST_F(FaultTest, FolderNamesThatAreNotUtf8ReachTheLogAndTheSettingsAsTheyAre) {
#ifdef _WIN32
    GTEST_SKIP()
        << "names are in the ANSI code page on Windows; windows_window_test.cpp tries them";
#endif
    game.writeFile("Prefs/Acc\xE9/Ch\xE4r\xFF/prefs.xml", "");
    game.writeFile("Prefs/Acc\xE9/Ch\xE4r\xFF/Playershoplog.html", "3 M\xFCller\r\n");
    auto form = startWith("");
    click(*form, 0);
    EXPECT_EQ(shownLines(*form), QStringList{QStringLiteral("3 Müller")});
    EXPECT_TRUE(nameEdit(*form).isVisible());
    close(*form);
    // The list can only show replacement characters for these names, so the stored bytes are
    // compared: they must be the folder's own, or the entry would no longer match it.
    EXPECT_NE(settingsBytes().find("[Char1]\r\nChars=Ch\xE4r\xFF,Acc\xE9,\r\n"), std::string::npos);
}

TEST_F(FaultTest, TenThousandCharacterFoldersAreAllListedAndAlleAddsUpEveryLog) {
    // Also the row of "Alle", since the characters take rows 0 to 9999.
    constexpr int kCharacters = 10000;
    // One prefs.xml and one log, linked into every character folder: quicker to make.
    const fs::path prefs = game.writeFile("prefs.xml", "");
    const fs::path log = game.writeFile("Playershoplog.html", "1 sale\r\n");
    QStringList expected;
    for (int i = 0; i < kCharacters; ++i) {
        // "C" and five digits with the closing null take 7 of the 8 bytes. The leading zeros make
        // the order by name the same as the order by number, which the expected list relies on.
        char name[8];
        std::snprintf(name, sizeof name, "C%05d", i);
        const fs::path folder = game.makeFolder("Prefs/Acc/" + std::string(name));
        fs::create_hard_link(prefs, folder / "prefs.xml");
        fs::create_hard_link(log, folder / "Playershoplog.html");
        expected << QString::fromLatin1(name);
    }
    expected << "Alle";

    auto form = startWith("");
    EXPECT_EQ(listEntries(*form), expected);
    click(*form, kCharacters);
    EXPECT_EQ(logView(*form).lineCount(), std::size_t{kCharacters});
    // Each of the 10,000 logs holds one sale of 1 credit, so the sum is 10,000, grouped with a dot
    // in the German way.
    EXPECT_EQ(figures(*form).front(), QStringLiteral("10.000 Credits"));
    click(*form, kCharacters - 1);
    EXPECT_EQ(shownLines(*form), QStringList{"1 sale"});
    close(*form);
    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join(' ').toStdString();
    EXPECT_NE(settingsBytes().find("[Charcount]\r\nChars=10000\r\n"), std::string::npos);
    // Sections count from 1 and the folder names from 0, so the last one, [Char10000], holds
    // C09999.
    EXPECT_NE(settingsBytes().find("[Char10000]\r\nChars=C09999,Acc,\r\n"), std::string::npos);

    auto second = start();
    EXPECT_EQ(listEntries(*second), expected);
}

}  // namespace
}  // namespace quorvane::testing
