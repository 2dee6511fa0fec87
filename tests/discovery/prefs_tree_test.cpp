/*
 * Checks how choosePrefsTree picks the Prefs tree in use: the one beside the game or that of an
 * installation in a user's local application data, whichever holds the character changed last.
 * Each layout is a set of files with ages in minutes below a temporary folder, laid out before the
 * choice is made. Separate tables cover places and names, folders that cannot be read, and dates
 * ahead of the clock. The later tests look at the list of candidates behind a choice, run the
 * search step by step, and feed the chosen tree to the readers of characters and shop logs.
 */
#include "discovery/prefs_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/file_system.h"
#include "discovery/discovery.h"
#include "discovery/log_owners.h"
#include "tests/discovery/prefs_layout.h"
#include "tests/discovery/unreadable_folder.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace quorvane::discovery {
namespace {

using common::PrefsTree;
using common::UserFolders;
using testing::AgedFile;
using testing::below;
using testing::installationTree;
using testing::makeLayout;
using testing::TempDir;

namespace fs = std::filesystem;

// Where the layouts put things. A Wine prefix of today's Wine, with the game in drive C:
constexpr const char* kWineGame = "wine/drive_c/Funcom/Anarchy Online/";
constexpr const char* kWineLocal = "wine/drive_c/users/player/AppData/Local/";
// The folder name of an installation has to be eight hexadecimal digits, in small or capital
// letters, which is why the two ids differ in case.
const std::string kWineTreeA = installationTree(kWineLocal, "1a2b3c4d");
const std::string kWineTreeB = installationTree(kWineLocal, "00FF00FF");
const std::string kWineGamePrefs = std::string(kWineGame) + "Prefs/";
// A Steam library, the game in steamapps/common/, Proton's prefixes in steamapps/compatdata/.
constexpr const char* kSteamGame = "library/steamapps/common/Anarchy Online/";
// The local application data inside one Proton prefix. The argument is the prefix's folder name in
// compatdata; it need not say which game the prefix belongs to, as the search goes by what lies
// inside.
std::string protonLocal(const std::string& prefix) {
    return "library/steamapps/compatdata/" + prefix + "/pfx/drive_c/users/steamuser/AppData/Local/";
}

// One layout and the tree to be chosen from it. Paths are relative to the temporary folder, and
// folders end in "/" because they are put in front of other paths and compared as text.
struct LayoutCase {
    const char* name;
    std::string game;
    std::vector<AgedFile> files;
    // The tree chosen.
    std::string chosen;
    // The user's local application data, where given; on Windows, where not, the Wine prefix's
    // of the user "player", so that what Linux finds through the prefix is found there too.
    std::string localAppData = {};
    // Symbolic links made, each path to its target, relative.
    std::vector<std::pair<std::string, std::string>> links = {};
    // Why the case cannot be made on Windows; null where it can.
    const char* notOnWindows = nullptr;
};

constexpr const char* kWineRulesOnLinuxOnly = "Wine prefixes and Steam libraries are Linux's";

// Most rows set a newer decoy against the right answer, so a rule that is dropped changes the
// result. In OnlyPrefsXmlOfCharactersCounts the installation's one real character is 60 minutes
// old and the game folder's 30; the files one minute old lie at account level, in Char0, in a
// subfolder, in hidden folders or under another name, and must not count. Where both trees are 7
// minutes old, the game folder's wins the tie.
std::vector<LayoutCase> layoutCases() {
    // A tree is judged by its newest character, not by how many it has: with 30, 20 and 25 minutes
    // against 40 and 5, the second installation wins through the 5. In the Steam row, prefix 100
    // has a newer file but no installation, so 200 with its 5 minutes beats both 500 with 50 and
    // the game folder with 60. Where Funcom and FUNCOM stand side by side, the exact spelling is
    // followed, even though the other holds the newer character.
    return {
        {"OlderLayoutOnlyIsTheGameFoldersPrefs",
         "ao/",
         {{"ao/Anarchy.exe", 90}, {"ao/Prefs/Acc/Char1/prefs.xml", 5}},
         "ao/Prefs/"},
        {"NoCharacterAnywhereIsTheGameFoldersPrefsAsWritten",
         kWineGame,
         {{std::string(kWineGame) + "Anarchy.exe", 5},
          {kWineTreeA + "prefs.xml", 1},
          {kWineTreeA + "Acc/prefs.xml", 1}},
         kWineGamePrefs},
        {"PerUserTreeOnly",
         kWineGame,
         {{std::string(kWineGame) + "Anarchy.exe", 90}, {kWineTreeA + "Acc/Char1/Prefs.xml", 5}},
         kWineTreeA},
        {"PerUserTreeNewerThanTheGameFolders",
         kWineGame,
         {{kWineGamePrefs + "Acc/Char1/prefs.xml", 10}, {kWineTreeA + "Acc/Char2/Prefs.xml", 1}},
         kWineTreeA},
        {"GameFoldersTreeNewerThanThePerUserOne",
         kWineGame,
         {{kWineGamePrefs + "Acc/Char1/prefs.xml", 1}, {kWineTreeA + "Acc/Char2/Prefs.xml", 10}},
         kWineGamePrefs},
        {"AsNewAsTheGameFoldersKeepsTheGameFolders",
         kWineGame,
         {{kWineGamePrefs + "Acc/Char1/prefs.xml", 7}, {kWineTreeA + "Acc/Char2/Prefs.xml", 7}},
         kWineGamePrefs},
        {"OfTwoInstallationsTheOneWithTheNewestCharacter",
         kWineGame,
         {{kWineTreeA + "Acc/Char1/Prefs.xml", 30},
          {kWineTreeA + "Acc/Char2/Prefs.xml", 20},
          {kWineTreeA + "Alt/Char3/Prefs.xml", 25},
          {kWineTreeB + "Acc/Char4/Prefs.xml", 40},
          {kWineTreeB + "Acc/Char5/Prefs.xml", 5}},
         kWineTreeB},
        {"OnlyFoldersOfEightHexDigitsAreInstallations",
         kWineGame,
         {{kWineTreeA + "Acc/Char1/Prefs.xml", 30},
          {installationTree(kWineLocal, "1a2b3c4") + "Acc/Char2/Prefs.xml", 1},
          {installationTree(kWineLocal, "1a2b3c4d5") + "Acc/Char2/Prefs.xml", 1},
          {installationTree(kWineLocal, "1a2b3c4g") + "Acc/Char2/Prefs.xml", 1},
          {installationTree(kWineLocal, "Backup") + "Acc/Char2/Prefs.xml", 1}},
         kWineTreeA},
        {"OnlyPrefsXmlOfCharactersCounts",
         kWineGame,
         {{kWineGamePrefs + "Acc/Char1/prefs.xml", 30},
          {kWineTreeA + "Acc/Char2/Prefs.xml", 60},
          {kWineTreeA + "prefs.xml", 1},
          {kWineTreeA + "Acc/prefs.xml", 1},
          {kWineTreeA + "Acc/Char0/prefs.xml", 1},
          {kWineTreeA + "Acc/Char3/Chat/prefs.xml", 1},
          {kWineTreeA + "Acc/Char4/prefs.xml.bak", 1},
          {kWineTreeA + ".hidden/Char5/prefs.xml", 1},
          {kWineTreeA + "Acc/.Char6/prefs.xml", 1}},
         kWineGamePrefs},
        {"OldWineLayoutOfLocalSettings",
         kWineGame,
         {{kWineGamePrefs + "Acc/Char1/prefs.xml", 30},
          {installationTree("wine/drive_c/users/player/Local Settings/Application Data/",
                            "0badcafe") +
               "Acc/Char2/Prefs.xml",
           3}},
         installationTree("wine/drive_c/users/player/Local Settings/Application Data/", "0badcafe"),
         {},
         {},
         kWineRulesOnLinuxOnly},
        {"EveryUserOfThePrefixButPublic",
         kWineGame,
         {{kWineTreeA + "Acc/Char1/Prefs.xml", 30},
          {"wine/drive_c/users/Public/Documents/readme.txt", 1},
          {installationTree("wine/drive_c/users/Public/AppData/Local/", "abcdef02") +
               "Acc/Char3/Prefs.xml",
           1},
          {installationTree("wine/drive_c/users/other/AppData/Local/", "abcdef01") +
               "Acc/Char2/Prefs.xml",
           3}},
         installationTree("wine/drive_c/users/other/AppData/Local/", "abcdef01"),
         {},
         {},
         kWineRulesOnLinuxOnly},
        {"TreesOffTheNamedFoldersAreNotLookedAt",
         kWineGame,
         {{kWineGamePrefs + "Acc/Char1/prefs.xml", 30},
          {installationTree("wine/drive_c/users/player/Documents/", "abcdef01") +
               "Acc/Char2/Prefs.xml",
           1},
          {installationTree("wine/drive_c/users/player/AppData/Roaming/", "abcdef01") +
               "Acc/Char2/Prefs.xml",
           1},
          {installationTree("wine/drive_c/ProgramData/", "abcdef01") + "Acc/Char2/Prefs.xml", 1},
          {installationTree("wine/drive_c/", "abcdef01") + "Acc/Char2/Prefs.xml", 1},
          {std::string(kWineLocal) + "Funcom/Anarchy Online/abcdef01/Prefs/Acc/Char2/Prefs.xml", 1},
          {"home/Funcom/Anarchy Online/abcdef01/Anarchy Online/Prefs/Acc/Char2/Prefs.xml", 1}},
         kWineGamePrefs,
         {},
         // Wine's user folders are links into the home folder.
         {{"wine/drive_c/users/player/Desktop", "../../../../home"}},
         kWineRulesOnLinuxOnly},
        {"SteamLibraryThePrefixHoldingTheGamesData",
         kSteamGame,
         {{std::string(kSteamGame) + "Anarchy.exe", 90},
          {std::string(kSteamGame) + "Prefs/Acc/Char1/prefs.xml", 60},
          {protonLocal("100") + "Microsoft/Windows/settings.dat", 1},
          {installationTree(protonLocal("200"), "deadbeef") + "Acc/Char2/Prefs.xml", 5},
          {installationTree(protonLocal("200"), "deadbeef") + "Acc/Char3/Prefs.xml", 8},
          {"library/steamapps/compatdata/300/version", 1},
          {"library/steamapps/compatdata/400/pfx/drive_c/users/steamuser/Temp/x", 1},
          {installationTree(protonLocal("500"), "cafe0001") + "Acc/Char4/Prefs.xml", 50}},
         installationTree(protonLocal("200"), "deadbeef"),
         {},
         {},
         kWineRulesOnLinuxOnly},
        {"SteamLibraryOnlyForAGameBelowCommon",
         "library/steamapps/Anarchy Online/",
         {{"library/steamapps/Anarchy Online/Prefs/Acc/Char1/prefs.xml", 60},
          {installationTree(protonLocal("200"), "deadbeef") + "Acc/Char2/Prefs.xml", 5}},
         "library/steamapps/Anarchy Online/Prefs/",
         {},
         {},
         kWineRulesOnLinuxOnly},
        {"WineFolderNamesInAnyCase",
         "WINE/DRIVE_C/Funcom/Anarchy Online/",
         {{"WINE/DRIVE_C/Funcom/Anarchy Online/prefs/Acc/Char1/prefs.xml", 30},
          {"WINE/DRIVE_C/USERS/player/appdata/LOCAL/FUNCOM/anarchy online/ABCDEF01/ANARCHY "
           "ONLINE/prefs/Acc/Char2/PREFS.XML",
           3}},
         "WINE/DRIVE_C/USERS/player/appdata/LOCAL/FUNCOM/anarchy online/ABCDEF01/ANARCHY "
         "ONLINE/prefs/",
         {},
         {},
         "Windows' file system ignores case itself"},
        {"SteamFolderNamesInAnyCase",
         "Library/SteamApps/Common/AO/",
         {{"Library/SteamApps/CompatData/7/PFX/Drive_C/Users/steamuser/Local "
           "settings/application DATA/funcom/Anarchy Online/abcdef01/Anarchy "
           "online/Prefs/Acc/Char2/prefs.xml",
           3}},
         "Library/SteamApps/CompatData/7/PFX/Drive_C/Users/steamuser/Local settings/application "
         "DATA/funcom/Anarchy Online/abcdef01/Anarchy online/Prefs/",
         {},
         {},
         "Windows' file system ignores case itself"},
        {"TheExactNameWinsOverOtherCases",
         kWineGame,
         {{installationTree(kWineLocal, "abcdef01") + "Acc/Char1/Prefs.xml", 30},
          {std::string(kWineLocal) + "FUNCOM/Anarchy Online/abcdef01/Anarchy Online/Prefs/Acc/" +
               "Char2/Prefs.xml",
           1}},
         installationTree(kWineLocal, "abcdef01"),
         {},
         {},
         "Windows' file system cannot hold names that differ only in case"},
        {"PassesOverWhatIsNoFolderOrABrokenLink",
         kWineGame,
         {{kWineGamePrefs + "Acc/Char1/prefs.xml", 30},
          {"wine/drive_c/users/a/AppData", 1},
          {"wine/drive_c/users/b/AppData/Local/Funcom/Anarchy Online/abcdef01/Anarchy Online", 1},
          {"wine/drive_c/users/c/AppData/Local/Funcom/Anarchy Online/abcdef01/Anarchy "
           "Online/Prefs/Acc/Char2/Prefs.xml/x",
           1},
          {installationTree("wine/drive_c/users/e/AppData/Local/", "abcdef01") +
               "Acc/Char3/Prefs.xml",
           10}},
         installationTree("wine/drive_c/users/e/AppData/Local/", "abcdef01"),
         {},
         {{"wine/drive_c/users/d/AppData/Local/Funcom", "missing"},
          {"wine/drive_c/users/f/AppData/Local/Funcom/Anarchy Online/abcdef01/Anarchy "
           "Online/Prefs/Acc/Char4/Prefs.xml",
           "missing"}},
         kWineRulesOnLinuxOnly},
        {"InstallationsBelowTheGivenLocalAppData",
         "ao/",
         {{"ao/Prefs/Acc/Char1/prefs.xml", 30},
          {installationTree("user/Local/", "0000abcd") + "Acc/Char2/Prefs.xml", 20},
          {installationTree("user/Local/", "0000abce") + "Acc/Char3/Prefs.xml", 10}},
         installationTree("user/Local/", "0000abce"),
         "user/Local/"},
    };
}

// Targets are stored as given and resolved from the folder of the link, not from the temporary
// folder: "../../../../home" in wine/drive_c/users/player climbs to the temporary folder and
// enters its "home". The target "missing" leaves a broken link on purpose.
void makeLinks(const TempDir& temp, const std::vector<std::pair<std::string, std::string>>& links) {
    for (const auto& [link, target] : links) {
        const fs::path path = temp.path() / link;
        // A link may lie in a folder that none of the row's files has created, as with users/d in
        // the row of broken links.
        fs::create_directories(path.parent_path());
        fs::create_symlink(target, path);
    }
}

using LayoutTest = testing::LayoutCaseTest<LayoutCase>;

TEST_P(LayoutTest, ChoosesTheTreeWithTheNewestCharacter) {
    const LayoutCase& c = GetParam();
    // The files are in place already, written by the fixture's SetUp; links can therefore sit
    // beside them or point at them.
    makeLinks(temp, c.links);
    // Left empty outside Windows unless the row fills it, so Wine and Proton trees have to be
    // found from the game folder's path alone.
    UserFolders folders;
#ifdef _WIN32
    // Where Windows has it, a case of the player's Wine prefix has the same layout.
    folders.localAppData = below(temp, kWineLocal);
#endif
    // A folder named by the row replaces the default that is set for Windows above.
    if (!c.localAppData.empty()) {
        folders.localAppData = below(temp, c.localAppData);
    }
    const PrefsTreeChoice choice = choosePrefsTree(below(temp, c.game), folders);
    // The folders are compared as text, so the spelling has to be right as well, including letter
    // case in the rows that mix it.
    EXPECT_EQ(choice.tree.folder, below(temp, c.chosen));
    // An assertion that ends the test, because the next line uses chosen as an index and must not
    // read beyond the list.
    ASSERT_LT(choice.chosen, choice.candidates.size());
    EXPECT_EQ(choice.candidates[choice.chosen].tree, choice.tree);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutTest, ::testing::ValuesIn(layoutCases()),
                         testing::CaseName());

// A layout with a folder that cannot be listed; the user's local application data is
// user/Local/.
struct UnreadableCase {
    const char* name;
    std::string game;
    std::vector<AgedFile> files;
    // The folder that is closed, relative to the temporary folder. The files are written first,
    // while it can still be entered.
    std::string unreadable;
    std::string chosen;
    const char* notOnWindows = nullptr;
    // The folder's permissions: none, or some that let it be passed through but not listed.
    fs::perms mode = fs::perms::none;
};

// The closed folder holds the character that would win, so passing it over has to change the
// choice. What can still be read goes on counting: with Acc1 closed, the installation is left with
// a character 30 minutes old and loses to the game folder's 20. One closed folder must not fail
// the whole search, nor make a tree count by what cannot be listed.
std::vector<UnreadableCase> unreadableCases() {
    const std::string local = "user/Local/";
    const std::string treeA = installationTree(local, "aaaaaaaa");
    const std::string treeB = installationTree(local, "bbbbbbbb");
    return {
        {"TheNewestInstallationsPrefs",
         "ao/",
         {{treeA + "Acc/Char1/Prefs.xml", 20}, {treeB + "Acc/Char2/Prefs.xml", 1}},
         treeB,
         treeA},
        {"AnAccountOfTheNewestCharacter",
         "ao/",
         {{"ao/Prefs/Acc/Char1/prefs.xml", 20},
          {treeA + "Acc1/Char2/Prefs.xml", 1},
          {treeA + "Acc2/Char3/Prefs.xml", 30}},
         treeA + "Acc1",
         "ao/Prefs/"},
        {"TheNewestCharacterFolder",
         "ao/",
         {{"ao/Prefs/Acc/Char1/prefs.xml", 20},
          {treeA + "Acc/Char2/Prefs.xml", 1},
          {treeA + "Acc/Char3/Prefs.xml", 30}},
         treeA + "Acc/Char2",
         "ao/Prefs/",
         "Windows finds a file in a folder that another program holds open"},
        // Its prefs.xml is found by name, but the scan's listing cannot find it.
        {"ATraverseOnlyCharacterFolderOfTheNewestTree",
         "ao/",
         {{"ao/Prefs/Acc/Char1/prefs.xml", 20}, {treeA + "Acc/Char2/Prefs.xml", 1}},
         treeA + "Acc/Char2",
         "ao/Prefs/",
         "Windows has no permission to pass through a folder without listing it",
         fs::perms::owner_write | fs::perms::owner_exec | fs::perms::group_exec |
             fs::perms::others_exec},
        {"TheFolderOfTheInstallations",
         "ao/",
         {{"ao/Prefs/Acc/Char1/prefs.xml", 20}, {treeA + "Acc/Char2/Prefs.xml", 1}},
         local + "Funcom/Anarchy Online",
         "ao/Prefs/"},
        {"TheGameFoldersPrefs",
         "ao/",
         {{"ao/Prefs/Acc/Char1/prefs.xml", 1}, {treeA + "Acc/Char2/Prefs.xml", 20}},
         "ao/Prefs",
         treeA},
    };
}

using UnreadableTest = testing::LayoutCaseTest<UnreadableCase>;

TEST_P(UnreadableTest, IsPassedOverForTheOtherTrees) {
    const UnreadableCase& c = GetParam();
#ifdef _WIN32
    const testing::UnreadableFolder unreadable(temp.path() / c.unreadable);
#else
    // The guard lives to the end of the test, so both the choice and the scan after it meet the
    // closed folder. It is destroyed before the fixture's temp, which outlives the test body.
    const testing::UnreadableFolder unreadable(temp.path() / c.unreadable, c.mode);
#endif
#ifdef __linux__
    // Root's rights to read it anyway are set aside, so the folder binds every user.
    ASSERT_TRUE(unreadable.ok());
#else
    // Where the user can read the folder despite its permissions, the layout would not test
    // anything, so the row is skipped.
    if (!unreadable.ok()) {
        GTEST_SKIP() << "this user reads folders regardless of their permissions";
    }
#endif
    const UserFolders folders{.localAppData = below(temp, "user/Local/"), .redirectedFolders = {}};
    // Called without a time, so the ages are measured against the function's default for now. The
    // clock tests below pass one explicitly.
    const PrefsTree tree = choosePrefsTree(below(temp, c.game), folders).tree;
    EXPECT_EQ(tree.folder, below(temp, c.chosen));
    // The tree chosen is one whose characters the list shows.
    EXPECT_FALSE(scanPrefsTree(tree).empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, UnreadableTest, ::testing::ValuesIn(unreadableCases()),
                         testing::CaseName());

// A layout dated around a clock that may be off; the user's local application data is
// user/Local/.
struct ClockCase {
    const char* name;
    // A negative age gives a date ahead of the real clock: -60 is an hour from now.
    std::vector<AgedFile> files;
    std::string chosen;
    // How far the system's clock is behind the files' times.
    int clockMinutesBehind = 0;
};

// Minutes, the unit of the ages in a layout; one day is 1440.
constexpr int kMinutesADay = 24 * 60;

// A date counts if it is less than a day ahead of the clock. The two rows around that limit stay
// ten minutes off it, 1430 minutes ahead and 1450, so the time the test takes cannot tip them
// over. A later date takes out just its own character: the tree with one two days ahead still wins
// through its other one, a minute old.
std::vector<ClockCase> clockCases() {
    const std::string local = "user/Local/";
    const std::string treeA = installationTree(local, "aaaaaaaa");
    const std::string treeB = installationTree(local, "bbbbbbbb");
    // In the year 2100, as a restored backup or a clock set wrong leaves it.
    constexpr int kIn2100 = -75 * 365 * kMinutesADay;
    // If no tree has a date that counts, the later ones are compared after all: three days ahead
    // beats two. The last row relies on this, as a clock ten years behind puts all three files far
    // in the future, and the one of 5 minutes must still win over those of 30 and 60.
    return {
        {"AFarFutureDateDoesNotCount",
         {{"ao/Prefs/Acc/Char1/prefs.xml", 60},
          {treeA + "Acc/Char2/Prefs.xml", kIn2100},
          {treeB + "Acc/Char3/Prefs.xml", 5}},
         treeB},
        {"TheOtherCharactersOfATreeWithAFutureDateStillCount",
         {{treeA + "Acc/Char1/Prefs.xml", -2 * kMinutesADay},
          {treeA + "Acc/Char2/Prefs.xml", 1},
          {treeB + "Acc/Char3/Prefs.xml", 5}},
         treeA},
        {"ADayAheadAndMoreDoesNotCount",
         {{treeA + "Acc/Char1/Prefs.xml", -kMinutesADay - 10},
          {treeB + "Acc/Char2/Prefs.xml", 600}},
         treeB},
        {"LessThanADayAheadCounts",
         {{treeA + "Acc/Char1/Prefs.xml", -kMinutesADay + 10}, {treeB + "Acc/Char2/Prefs.xml", 1}},
         treeA},
        {"FutureDatesCountWhereNoTreeHasAnother",
         {{treeA + "Acc/Char1/Prefs.xml", -3 * kMinutesADay},
          {treeB + "Acc/Char2/Prefs.xml", -2 * kMinutesADay}},
         treeA},
        {"AClockYearsBehindChoosesAsTheFilesSay",
         {{"ao/Prefs/Acc/Char1/prefs.xml", 60},
          {treeA + "Acc/Char2/Prefs.xml", 5},
          {treeB + "Acc/Char3/Prefs.xml", 30}},
         treeA,
         10 * 365 * kMinutesADay},
    };
}

class ClockTest : public ::testing::TestWithParam<ClockCase> {};

// Only the time passed as now is shifted; the files keep real dates. The shift is turned from
// minutes into nanoseconds in 64 bits, since ten years are 5,256,000 minutes or about 3 * 10^17
// nanoseconds, far more than an int holds.
TEST_P(ClockTest, ChoosesTheInstallationPlayedLast) {
    const ClockCase& c = GetParam();
    TempDir temp;
    makeLayout(temp, c.files);
    // Right after the files were dated: their ages are as the case gives them, to within the
    // time the test takes.
    const std::int64_t now =
        common::clockNow() - std::int64_t{c.clockMinutesBehind} * 60 * 1'000'000'000;
    const UserFolders folders{.localAppData = below(temp, "user/Local/"), .redirectedFolders = {}};
    EXPECT_EQ(choosePrefsTree(below(temp, "ao/"), folders, now).tree.folder, below(temp, c.chosen));
}

INSTANTIATE_TEST_SUITE_P(Layouts, ClockTest, ::testing::ValuesIn(clockCases()),
                         testing::CaseName());

// Each candidate as "relative folder: characters, whether it has a newest".
std::vector<std::string> describe(const TempDir& temp, const PrefsTreeChoice& choice) {
    std::vector<std::string> lines;
    for (const PrefsTreeCandidate& candidate : choice.candidates) {
        std::string folder = candidate.tree.folder;
        // Checked before the erase, which would otherwise cut the same number of characters from a
        // path outside the temporary folder and leave a misleading name.
        EXPECT_EQ(folder.compare(0, temp.folder().size(), temp.folder()), 0) << folder;
        folder.erase(0, temp.folder().size());
        std::replace(folder.begin(), folder.end(), common::kPathSeparator, '/');
        lines.push_back(folder + ": " + std::to_string(candidate.characters) +
                        (candidate.newest ? " dated" : " undated"));
    }
    return lines;
}

TEST(PrefsTreeChoice, NamesEveryTreeLookedAtOnceWithItsCharacters) {
    TempDir temp;
    const std::string local = "user/Local/";
    const std::string treeA = installationTree(local, "aaaaaaaa");
    const std::string treeB = installationTree(local, "bbbbbbbb");
    // Each tree shows another side of the count. The game folder has two characters, treeA also
    // two because its Char0 is no character, and treeB none, since its one prefs.xml lies at
    // account level.
    makeLayout(temp, {{"ao/Prefs/Acc/Char1/prefs.xml", 20},
                      {"ao/Prefs/Acc/Char2/prefs.xml", 20},
                      {treeA + "Acc/Char3/Prefs.xml", 1},
                      {treeA + "Other/Char4/Prefs.xml", 10},
                      {treeA + "Other/Char0/Prefs.xml", 10},
                      {treeB + "Acc/prefs.xml", 1}});
    const PrefsTreeChoice choice = choosePrefsTree(
        below(temp, "ao/"), {.localAppData = below(temp, local), .redirectedFolders = {}});
    // The game folder's tree comes first and the installations follow. One without characters is
    // still named, with no newest date.
    EXPECT_EQ(describe(temp, choice),
              (std::vector<std::string>{"ao/Prefs/: 2 dated", treeA + ": 2 dated",
                                        treeB + ": 0 undated"}));
    // An index into the candidates: treeA, whose newest character is 1 minute old against the game
    // folder's 20.
    EXPECT_EQ(choice.chosen, 1u);
}

TEST(PrefsTreeChoice, NamesATreeReachedTwiceOnce) {
    TempDir temp;
    const std::string local = "user/Local/";
    // The tree ends in "Prefs/", six characters. Cutting them off leaves the folder that would be
    // a game folder with this very tree as its Prefs, so the search can reach the tree from the
    // game folder and from the local application data.
    const std::string treeA = installationTree(local, "aaaaaaaa");
    makeLayout(temp, {{treeA + "Acc/Char1/Prefs.xml", 1}});
    // Picked as the game folder, an installation's own folder is reached through both.
    const std::string game = below(temp, treeA.substr(0, treeA.size() - 6));
    const PrefsTreeChoice choice =
        choosePrefsTree(game, {.localAppData = below(temp, local), .redirectedFolders = {}});
    // Listed twice, the tree would be examined twice and shown to the user as two places with the
    // same characters.
    EXPECT_EQ(describe(temp, choice), std::vector<std::string>{treeA + ": 1 dated"});
    EXPECT_EQ(choice.tree, common::prefsTreeOf(game));
}

TEST(PrefsTreeChoice, WithoutAnyTreeIsTheGameFoldersPrefs) {
    TempDir temp;
    // Nothing is made in the temporary folder, not even the game folder. The answer is still a
    // usable tree, with one candidate of zero characters for the index to point at.
    const PrefsTreeChoice choice = choosePrefsTree(below(temp, "ao/"), {});
    EXPECT_EQ(choice.tree, common::prefsTreeOf(below(temp, "ao/")));
    EXPECT_EQ(choice.candidates, (std::vector<PrefsTreeCandidate>{{.tree = choice.tree,
                                                                   .characters = 0,
                                                                   .newest = std::nullopt,
                                                                   .newestAhead = std::nullopt}}));
}

TEST(PrefsTreeChoice, AmongTheTreesThatAnsweredTheGameFoldersPrefsStandsForItselfWhenMissing) {
    TempDir temp;
    const std::string local = "user/Local/";
    const std::string treeA = installationTree(local, "aaaaaaaa");
    // The installation is the newer one, 10 minutes against 20, so with both trees at hand it
    // would be chosen. The calls of chooseAmong below leave out one of them or both.
    makeLayout(temp, {{"ao/Prefs/Acc/Char1/prefs.xml", 20}, {treeA + "Acc/Char2/Prefs.xml", 10}});
    const std::string game = below(temp, "ao/");
    const UserFolders folders{.localAppData = below(temp, local), .redirectedFolders = {}};
    // Each look run as prefsTreeCandidates runs them: the same trees.
    std::vector<PrefsTree> found;
    // A look adds the trees it finds to found and returns the looks that follow from it. Those go
    // in right behind the current one, so they run before the looks already waiting, and found
    // gets the same order as prefsTreeCandidates.
    std::vector<PrefsTreeLook> looks = prefsTreeLooks(game, folders);
    // Goes by index and reads the size anew each time, because the insert below makes the list
    // longer and may move its elements, which would leave an iterator or a range-based loop
    // dangling.
    for (std::size_t i = 0; i < looks.size(); ++i) {
        std::vector<PrefsTreeLook> further = looks[i].find(found);
        looks.insert(looks.begin() + static_cast<std::ptrdiff_t>(i) + 1, further.begin(),
                     further.end());
    }
    EXPECT_EQ(found, prefsTreeCandidates(game, folders));
    // The game folder's Prefs is looked at first, and its look can be told from the others by its
    // place.
    EXPECT_EQ(looks.front().place, common::prefsTreeOf(game).folder);

    const std::int64_t now = common::clockNow();
    // Both trees are examined against the same time, so their dates are judged alike. With one
    // installation in the layout, the last tree found is that one.
    const PrefsTreeCandidate gameTree = examinePrefsTree(common::prefsTreeOf(game), now);
    const PrefsTreeCandidate installation = examinePrefsTree(found.back(), now);
    // The game folder's look passed over: it counts as holding no character.
    PrefsTreeChoice choice = chooseAmong(game, {installation});
    // The choice goes by the candidates handed in and not by the disk: the game folder does hold
    // Char1, yet it is listed with no character because its examination was not among them.
    EXPECT_EQ(choice.tree, installation.tree);
    ASSERT_EQ(choice.candidates.size(), 2u);
    EXPECT_EQ(choice.candidates.front().tree, common::prefsTreeOf(game));
    EXPECT_EQ(choice.candidates.front().characters, 0u);
    // Every look passed over: the game folder's Prefs, as when none holds a character.
    EXPECT_EQ(chooseAmong(game, {}).tree, common::prefsTreeOf(game));
    // The installation's look passed over: the game folder's tree, whose character is older.
    choice = chooseAmong(game, {gameTree});
    EXPECT_EQ(choice.tree, common::prefsTreeOf(game));
    EXPECT_EQ(choice.candidates, std::vector<PrefsTreeCandidate>{gameTree});
}

TEST(PrefsTreeInUse, TheOlderLayoutReadsAsTheGameFolder) {
    TempDir temp;
    // The folder on disk is "PREFS", while the tree is named "Prefs". The second prefs.xml in Chat
    // makes Char1 appear twice in the scan, which the expected list below includes.
    makeLayout(temp, {{"ao/PREFS/Acc/Char1/Prefs.xml", 5},
                      {"ao/PREFS/Acc/Char1/Chat/prefs.xml", 5},
                      {"ao/PREFS/Acc/Char1/Playershoplog.html", 5},
                      {"ao/PREFS/Alt/Char2/prefs.xml", 9}});
    const std::string game = below(temp, "ao/");
    const PrefsTree tree = choosePrefsTree(game, {}).tree;
    EXPECT_EQ(tree, common::prefsTreeOf(game));
    const common::CharacterList characters = scanPrefsTree(tree);
    // Ends the test on a difference, since the first character is used right after it.
    ASSERT_EQ(characters, (common::CharacterList{
                              {"", "Char1", "Acc"}, {"", "Char1", "Acc"}, {"", "Char2", "Alt"}}));
    const std::string log = common::characterLogPath(tree, characters[0]);
    EXPECT_EQ(log, below(temp, "ao/Prefs/Acc/Char1/Playershoplog.html"));
    // The tree is written "Prefs"; where letter case counts, the walk names "PREFS" as on disk.
    const std::vector<std::string> logs = collectShopLogs(tree);
    // The walk reports the log as spelled on disk, so the path built from the tree has to be
    // resolved before the two can be compared.
    EXPECT_EQ(logs, std::vector<std::string>{common::resolvePath(log)});
    // For each log, the position of its character in the list. Char1 stands there twice and the
    // first entry is named. The log must find its owner although the walk may spell "PREFS" where
    // the tree says "Prefs".
    EXPECT_EQ(logOwners(tree, characters, logs), (std::vector<std::optional<std::size_t>>{0}));
}

TEST(PrefsTreeInUse, ItsReadersTakeCharactersAndLogsRelativeToIt) {
    TempDir temp;
    const std::string local = "user/Local/";
    const std::string treeA = installationTree(local, "aaaaaaaa");
    // The game folder has an older tree with a character and a log of its own. Neither may show up
    // once the installation's tree is chosen, so a reader that still goes by the game folder fails
    // here.
    makeLayout(temp, {{"ao/Prefs/Old/Char9/prefs.xml", 60},
                      {"ao/Prefs/Old/Char9/Playershoplog.html", 60},
                      {treeA + "Acc/Char1/Prefs.xml", 5},
                      {treeA + "Acc/Char1/Playershoplog.html", 5},
                      {treeA + "Acc/Char2/Prefs.xml", 9}});
    const PrefsTree tree = choosePrefsTree(below(temp, "ao/"), {.localAppData = below(temp, local),
                                                                .redirectedFolders = {}})
                               .tree;
    // The checks that follow mean something only for the installation's tree, so a wrong choice
    // ends the test here.
    ASSERT_EQ(tree.folder, below(temp, treeA));
    const common::CharacterList characters = scanPrefsTree(tree);
    EXPECT_EQ(characters, (common::CharacterList{{"", "Char1", "Acc"}, {"", "Char2", "Acc"}}));
    const std::string log = below(temp, treeA + "Acc/Char1/Playershoplog.html");
    EXPECT_EQ(collectShopLogs(tree), std::vector<std::string>{log});
    EXPECT_EQ(common::characterLogPath(tree, characters[0]), log);
    // Char2 has no log and Char1 is first in the list, so the single log belongs to position 0.
    EXPECT_EQ(logOwners(tree, characters, {log}), (std::vector<std::optional<std::size_t>>{0}));
}

#ifndef _WIN32
// The README's two demo folders, one of each layout.
TEST(DemoFolders, EachShowsTheCharactersOfItsLayout) {
    // QUORVANE_EXAMPLES has to be defined by the build as a string with the path of the examples
    // folder, without a separator at its end.
    const std::string examples = std::string(QUORVANE_EXAMPLES) + "/";
    const std::string olderGame = examples + "demo-game/";
    EXPECT_EQ(choosePrefsTree(olderGame, {}).tree, common::prefsTreeOf(olderGame));

    const std::string wine = examples + "demo-wine-prefix/drive_c/";
    // No user folders are passed, so the installation has to be found through the prefix around
    // the game folder, by way of drive_c/users.
    const PrefsTree tree = choosePrefsTree(wine + "Funcom/Anarchy Online/", {}).tree;
    EXPECT_EQ(tree.folder, installationTree(wine + "users/player/AppData/Local/", "5e2c9a41"));
    // Merging the scan into an empty list leaves each character once, however many prefs.xml lie
    // below it, so the comparison does not depend on the number of such files in the demo.
    common::CharacterList characters;
    mergeNewCharacters(characters, scanPrefsTree(tree));
    EXPECT_EQ(characters, (common::CharacterList{{"", "Char2208815", "Bazaar"},
                                                 {"", "Char2208816", "Bazaar"},
                                                 {"", "Char1123401", "Vendora"},
                                                 {"", "Char1123402", "Vendora"}}));
    EXPECT_EQ(collectShopLogs(tree).size(), 3u);
}
#endif

}  // namespace
}  // namespace quorvane::discovery
