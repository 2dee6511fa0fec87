// The window over today's client's layout, where the characters lie in the local application
// data of the Wine prefix or Steam library that holds the game: the list, the clicks, "Alle", the
// live log and the overview read the tree of the installation played last, the settings keep
// the game folder picked, and the list names the tree it shows.
#include <QAbstractItemModel>
#include <QAccessible>
#include <QListWidget>
#include <QTableView>
#include <QTextDocument>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/overview_model.h"
#include "app/overview_window.h"
#include "tests/app/window_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/case_test.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

// Where the layouts put things, relative to the test's folder. A Wine prefix with the game in
// drive C, an old Prefs tree in the game folder, and two installations of today's client:
constexpr const char* kWineGame = "wine/drive_c/Funcom/Anarchy Online/";
constexpr const char* kOldTree = "wine/drive_c/Funcom/Anarchy Online/Prefs/";
constexpr const char* kWineLocal = "wine/drive_c/users/player/AppData/Local/";

// The tree of the installation id below the local application data local, both relative.
std::string installationTree(const std::string& local, const std::string& id) {
    return local + "Funcom/Anarchy Online/" + id + "/Anarchy Online/Prefs/";
}

const std::string kTreeA = installationTree(kWineLocal, "1a2b3c4d");
const std::string kTreeB = installationTree(kWineLocal, "00ff00ff");

// The plain text a tool tip shows.
QString toolTipText(const QWidget& widget) {
    QTextDocument shown;
    shown.setHtml(widget.toolTip());
    return shown.toPlainText();
}

// What the list tells a screen reader beside its name.
QString accessibleDescription(QWidget& widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
    return accessible != nullptr ? accessible->text(QAccessible::Description) : QString();
}

class PrefsTreeWindowTest : public WindowTest {
  protected:
    // Writes tree + account/character/prefs.xml, dated minutesAgo, and the log when given.
    void addCharacterTo(const std::string& tree, const std::string& account,
                        const std::string& character, int minutesAgo,
                        std::string_view log = {}) const {
        const std::string folder = tree + account + "/" + character + "/";
        const fs::path prefs = game.writeFile(folder + "Prefs.xml", "<Archive/>");
        fs::last_write_time(prefs,
                            fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
        if (!log.empty()) {
            game.writeFile(folder + "Playershoplog.html", log);
        }
    }

    // The relative folder as the program writes paths, ending in the separator.
    std::string below(const std::string& relative) const {
        return game.folder() + nativePath(relative);
    }

    // The game's program in the relative folder, as the game-folder dialog gives it.
    QString exeIn(const std::string& relative) const {
        return exePathIn(game.path() / fs::path(relative));
    }

    // The tree's full path in the platform's form, as the list names it.
    QString treeName(const std::string& relative) const {
        std::string folder = below(relative);
        folder.pop_back();
        return QString::fromStdString(folder);
    }

    // Today's layout in the Wine prefix: the game folder's old tree (Old, with a log), A played
    // half an hour ago (Ann), B five minutes ago (Bob and Cid, and Char0's log).
    void makeTodaysLayout() const {
        game.writeFile(std::string(kWineGame) + "Anarchy.exe", "");
        addCharacterTo(kOldTree, "Acc", "Old", 60, "1 old\r\n");
        addCharacterTo(kTreeA, "Acc", "Ann", 30, "2 ann\r\n");
        addCharacterTo(kTreeB, "Acc", "Bob", 6, "10 bob\r\n");
        addCharacterTo(kTreeB, "Alt", "Cid", 5);
        game.writeFile(kTreeB + "Acc/Char0/Playershoplog.html", "5 zero\r\n");
    }

    static QString incomeOf(const app::OverviewWindow& overview, const QString& name) {
        const QAbstractItemModel& model = *child<QTableView>(overview, "overviewTable").model();
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.data(model.index(row, app::OverviewModel::Name)).toString() == name) {
                return model.data(model.index(row, app::OverviewModel::Income)).toString();
            }
        }
        return QStringLiteral("(no row %1)").arg(name);
    }
};

// A layout, the game folder picked, the entries listed and the tree named.
struct SourceCase {
    const char* name;
    // Written in this order, each newer than the one before.
    std::vector<std::string> prefsFiles;
    std::string game;
    QStringList entries;
    std::string tree;
    // Why the case cannot be made on Windows; null where it can.
    const char* notOnWindows = nullptr;
};

void PrintTo(const SourceCase& entry, std::ostream* out) {
    *out << entry.name;
}

constexpr const char* kWineOnLinuxOnly =
    "Wine prefixes and Steam libraries are Linux's; windows_window_test.cpp tries the user's "
    "local application data";

const SourceCase kSourceCases[] = {
    {"OlderLayoutTheGameFoldersPrefs",
     {"ao/Prefs/Acc/Alpha/prefs.xml"},
     "ao/",
     {"Alpha", "Alle"},
     "ao/Prefs/"},
    {"GameFoldersPrefsAsItIsSpelledOnDisk",
     {"ao/prefs/Acc/Alpha/prefs.xml"},
     "ao/",
     {"Alpha", "Alle"},
     "ao/prefs/",
     "Windows names the folder as it is written"},
    {"WinePrefixTheInstallationsTree",
     {kOldTree + std::string("Acc/Old/prefs.xml"), kTreeA + "Acc/Ann/Prefs.xml"},
     kWineGame,
     {"Ann", "Alle"},
     kTreeA,
     kWineOnLinuxOnly},
    {"SteamLibraryTheTreeInAProtonPrefix",
     {"library/steamapps/compatdata/200/pfx/drive_c/users/steamuser/AppData/Local/Funcom/"
      "Anarchy Online/deadbeef/Anarchy Online/Prefs/Acc/Sam/Prefs.xml"},
     "library/steamapps/common/Anarchy Online/",
     {"Sam", "Alle"},
     "library/steamapps/compatdata/200/pfx/drive_c/users/steamuser/AppData/Local/Funcom/"
     "Anarchy Online/deadbeef/Anarchy Online/Prefs/",
     kWineOnLinuxOnly},
};

using CharacterSourceTest = CaseTest<SourceCase, PrefsTreeWindowTest>;

TEST_P(CharacterSourceTest, TheListsDescriptionAndToolTipNameTheTreeTheCharactersComeFrom) {
    const SourceCase& c = GetParam();
    // Each file a minute newer than the one before: written at once, they could share a change
    // time, and a tie goes to the game folder's tree.
    for (std::size_t i = 0; i < c.prefsFiles.size(); ++i) {
        const fs::path prefs = game.writeFile(c.prefsFiles[i], "<Archive/>");
        const auto minutesAgo = static_cast<int>(c.prefsFiles.size() - i);
        fs::last_write_time(prefs,
                            fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
    }
    dialogs.queueCancel();
    auto form = start();
    QListWidget& list = characterList(*form);
    // No game folder, no list and nothing to name.
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.toolTip().isEmpty()) << list.toolTip().toStdString();
    EXPECT_TRUE(accessibleDescription(list).isEmpty());

    dialogs.queuePick(exeIn(c.game));
    trigger(*form, "gameFolderAction");
    EXPECT_EQ(listEntries(*form), c.entries);
    const QString named = QStringLiteral("Charaktere aus ") + treeName(c.tree);
    EXPECT_EQ(accessibleDescription(list), named);
    EXPECT_EQ(toolTipText(list), named);
    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Layouts, CharacterSourceTest, ::testing::ValuesIn(kSourceCases),
                         CaseName());

TEST_F(PrefsTreeWindowTest, APathThatLooksLikeMarkupIsNamedAsWritten) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows allows no < or > in a name";
#endif
    game.writeFile("<b>ao</b>/Prefs/Acc/Alpha/prefs.xml", "<Archive/>");
    dialogs.queuePick(exeIn("<b>ao</b>/"));
    auto form = start();
    const QString named = QStringLiteral("Charaktere aus ") + treeName("<b>ao</b>/Prefs/");
    EXPECT_EQ(toolTipText(characterList(*form)), named);
    EXPECT_EQ(accessibleDescription(characterList(*form)), named);
}

// The cases of today's layout that the Wine prefix shows; on Windows the user's own folders
// hold them (windows_window_test.cpp).
class TodaysLayoutTest : public PrefsTreeWindowTest {
  protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << kWineOnLinuxOnly;
#endif
        makeTodaysLayout();
    }
};

TEST_F(TodaysLayoutTest, ListClickAndAlleShowTheInstallationPlayedLastAndTheSettingsItsCharacters) {
    dialogs.queuePick(exeIn(kWineGame));
    auto form = start();
    EXPECT_EQ(listEntries(*form), (QStringList{"Bob", "Cid", "Alle"}));
    click(*form, 0);
    EXPECT_EQ(shownLines(*form), QStringList{"10 bob"});
    click(*form, 1);
    EXPECT_EQ(shownLines(*form), QStringList{"Der Char Cid hat nichts verkauft"});
    // Every log of that tree, Char0's too, and none of the others.
    click(*form, 2);
    EXPECT_EQ(shownLines(*form), (QStringList{"10 bob", "5 zero"}));
    EXPECT_EQ(figures(*form).front(), QStringLiteral("15 Credits"));
    close(*form);

    // The game folder as picked, the characters as in the tree, no key more.
    EXPECT_EQ(settingsBytes(), "[AnarchyOnline]\r\nVerzeichnis=" + below(kWineGame) +
                                   "\r\nOrgsteuer=0\r\n"
                                   "[ProgrammIntern]\r\nFirstrun=0\r\n"
                                   "[Charcount]\r\nChars=2\r\n"
                                   "[Char1]\r\nChars=Bob,Acc,\r\n"
                                   "[Char2]\r\nChars=Cid,Alt,\r\n");
    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join(' ').toStdString();

    // The next start chooses the same tree and finds nothing new.
    form.reset();
    dialogs.clearShown();
    auto second = start();
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(listEntries(*second), (QStringList{"Bob", "Cid", "Alle"}));
    click(*second, 0);
    EXPECT_EQ(shownLines(*second), QStringList{"10 bob"});
}

TEST_F(TodaysLayoutTest, TheTreeIsChosenAtStartUpAndByTheGameFolderCommandNotAtAClick) {
    writeSettings(storedSettings(below(kWineGame),
                                 "[Charcount]\r\nChars=1\r\n[Char1]\r\nChars=Bob,Acc,Bobby\r\n"));
    auto form = start();
    EXPECT_EQ(listEntries(*form), (QStringList{"Bobby", "Cid", "Alle"}));
    EXPECT_EQ(accessibleDescription(characterList(*form)),
              QStringLiteral("Charaktere aus ") + treeName(kTreeB));

    // The player starts installation A.
    addCharacterTo(kTreeA, "Acc", "Ann", 0, "2 ann\r\n");
    click(*form, 0);
    EXPECT_EQ(shownLines(*form), QStringList{"10 bob"});
    click(*form, 2);
    EXPECT_EQ(shownLines(*form), (QStringList{"10 bob", "5 zero"}));

    dialogs.queuePick(exeIn(kWineGame));
    trigger(*form, "gameFolderAction");
    EXPECT_EQ(listEntries(*form), (QStringList{"Ann", "Alle"}));
    EXPECT_EQ(accessibleDescription(characterList(*form)),
              QStringLiteral("Charaktere aus ") + treeName(kTreeA));
    click(*form, 0);
    EXPECT_EQ(shownLines(*form), QStringList{"2 ann"});
    click(*form, 1);
    EXPECT_EQ(shownLines(*form), QStringList{"2 ann"});
    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join(' ').toStdString();
}

TEST_F(TodaysLayoutTest, TheLiveLogAndTheOverviewFollowTheTreeInUseOnly) {
    writeSettings(storedSettings(below(kWineGame)));
    auto form = start();
    trigger(*form, "overviewAction");
    auto* overview = form->findChild<app::OverviewWindow*>(QStringLiteral("overviewWindow"));
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(incomeOf(*overview, "Andere"), QStringLiteral("5 Credits"));
    EXPECT_EQ(incomeOf(*overview, "Alle"), QStringLiteral("15 Credits"));
    click(*form, 2);
    ASSERT_EQ(shownLines(*form), (QStringList{"10 bob", "5 zero"}));

    // Sales in the other trees first, then a log that appears in the tree in use.
    game.appendFile(kOldTree + std::string("Acc/Old/Playershoplog.html"), "100 old\r\n");
    game.writeFile(kTreeA + "Acc/Gone/Playershoplog.html", "200 elsewhere\r\n");
    game.writeFile(kTreeB + "Alt/Cid/Playershoplog.html", "7 cid\r\n");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return shownLines(*form) == QStringList{"10 bob", "5 zero", "7 cid"};
        },
        kDeadlineMs))
        << ::testing::PrintToString(shownLines(*form));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return incomeOf(*overview, "Alle") == QStringLiteral("22 Credits"); }, kDeadlineMs))
        << incomeOf(*overview, "Alle").toStdString();
    EXPECT_EQ(incomeOf(*overview, "Cid"), QStringLiteral("7 Credits"));
    EXPECT_EQ(incomeOf(*overview, "Andere"), QStringLiteral("5 Credits"));
    EXPECT_EQ(figures(*form).front(), QStringLiteral("22 Credits"));
    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join(' ').toStdString();
}

TEST_F(TodaysLayoutTest, TreesThatCannotBeReadArePassedOverWithoutAnErrorBox) {
    // Newer than B each: a file in place of the tree, a broken link, and an installation whose
    // account cannot be listed.
    game.writeFile(installationTree(kWineLocal, "cccccccc"), "not a folder");
    fs::create_symlink(game.path() / "missing",
                       game.path() / (std::string(kWineLocal) + "Funcom/Anarchy Online/dddddddd"));
    const std::string unreadable = installationTree(kWineLocal, "eeeeeeee");
    addCharacterTo(unreadable, "Acc", "Eve", 1, "99 eve\r\n");
    const fs::path account = game.path() / (unreadable + "Acc");
    fs::permissions(account, fs::perms::none);
    {
        const WithoutFileOverrides asUser;
        std::error_code unlisted;
        if (fs::directory_iterator(account, unlisted) != fs::directory_iterator()) {
            fs::permissions(account, fs::perms::owner_all);
            GTEST_SKIP() << "this user reads folders regardless of their permissions";
        }
        dialogs.queuePick(exeIn(kWineGame));
        auto form = start();
        EXPECT_EQ(listEntries(*form), (QStringList{"Bob", "Cid", "Alle"}));
        click(*form, 2);
        EXPECT_EQ(shownLines(*form), (QStringList{"10 bob", "5 zero"}));
        EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join(' ').toStdString();
    }
    fs::permissions(account, fs::perms::owner_all);
}

}  // namespace
}  // namespace quorvane::testing
