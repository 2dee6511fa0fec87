/*
 * Checks where findGameFolders looks for the game, how steamLibraryFolders reads Steam's list of
 * libraries, and how byLastPlayed sorts installations. Homes and Windows drives are imitated below
 * temporary folders, and the places to search are passed in, so the machine's real folders play no
 * part. Expected folders are written relative with "/", turned into full native paths by below,
 * and compared in order, since the order is the order of preference.
 */
#include "discovery/game_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "tests/discovery/prefs_layout.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace quorvane::discovery {
namespace {

using testing::AgedFile;
using testing::below;
using testing::makeLayout;
using testing::TempDir;

// A made-up home: the folders made below it, and the game folders the search finds there, in
// order (relative, "/" as separator).
struct HomeCase {
    const char* name;
    std::vector<std::string> folders;
    std::vector<std::string> found;
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name in
// place of its raw bytes.
void PrintTo(const HomeCase& entry, std::ostream* out) {
    *out << entry.name;
}

// The expected order follows the places searched, not the order in which the folders are made: the
// Wine prefix before Steam, "Program Files" before "Program Files (x86)", and prefixes below Games
// by name, with hidden ones left out. Found folders end in "/" and keep the spelling on disk. Rows
// with an empty result still have the decoy files that the test adds.
const HomeCase kHomeCases[] = {
    {"WinePrefixWithTheGamesOwnFolder",
     {".wine/drive_c/Funcom/Anarchy Online"},
     {".wine/drive_c/Funcom/Anarchy Online/"}},
    {"WinePrefixProgramFiles",
     {".wine/drive_c/Program Files (x86)/Funcom/Anarchy Online",
      ".wine/drive_c/Program Files/Anarchy Online"},
     {".wine/drive_c/Program Files/Anarchy Online/",
      ".wine/drive_c/Program Files (x86)/Funcom/Anarchy Online/"}},
    {"LutrisPrefixesInListingOrder",
     {"Games/b-anarchy-online/drive_c/Funcom/Anarchy Online",
      "Games/a-anarchy-online/drive_c/Program Files/Funcom/Anarchy Online",
      "Games/.hidden/drive_c/Funcom/Anarchy Online"},
     {"Games/a-anarchy-online/drive_c/Program Files/Funcom/Anarchy Online/",
      "Games/b-anarchy-online/drive_c/Funcom/Anarchy Online/"}},
    {"SteamInItsThreePlaces",
     {".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/Anarchy Online",
      ".local/share/Steam/steamapps/common/Anarchy Online",
      ".steam/steam/steamapps/common/Anarchy Online"},
     {".steam/steam/steamapps/common/Anarchy Online/",
      ".local/share/Steam/steamapps/common/Anarchy Online/",
      ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common/Anarchy Online/"}},
    {"WineBeforeSteam",
     {".local/share/Steam/steamapps/common/Anarchy Online", ".wine/drive_c/Funcom/Anarchy Online"},
     {".wine/drive_c/Funcom/Anarchy Online/",
      ".local/share/Steam/steamapps/common/Anarchy Online/"}},
#ifndef _WIN32
    {"NamesInOtherLetterCaseAsTheyAreSpelled",
     {".wine/drive_c/FUNCOM/anarchy online"},
     {".wine/drive_c/FUNCOM/anarchy online/"}},
#endif
    {"AFileWhereTheFolderWouldBeIsNoGame", {}, {}},
    {"AHomeWithoutTheGame",
     {".wine/drive_c/Program Files/Funcom/Something Else", ".local/share/Steam/steamapps/common"},
     {}},
};

class SearchingAHome : public ::testing::TestWithParam<HomeCase> {};

TEST_P(SearchingAHome, FindsTheGameAtTheUsualPlacesInOrder) {
    const TempDir home;
    for (const std::string& folder : GetParam().folders) {
        home.makeFolder(folder);
    }
    // Beside them, a file where a game folder would be, and a file among the prefixes.
    home.writeFile("Games/x/drive_c/Funcom/Anarchy Online", "");
    // A plain file directly in Games must be passed over, not taken for a prefix or end the
    // listing.
    home.writeFile("Games/not-a-prefix", "");
    std::vector<std::string> expected;
    for (const std::string& found : GetParam().found) {
        expected.push_back(below(home, found));
    }
    // Only the home is filled in. The empty system drive and the two empty lists switch off the
    // places that belong to Windows.
    EXPECT_EQ(findGameFolders({home.folder(), "", {}, {}}), expected);
}

INSTANTIATE_TEST_SUITE_P(Homes, SearchingAHome, ::testing::ValuesIn(kHomeCases),
                         testing::CaseName());

TEST(SearchingSteam, FindsTheGameInTheLibrariesThatLibraryFoldersVdfLists) {
    // Three separate temporary folders: the home with Steam's own library, and two libraries
    // elsewhere that can be reached through the paths in libraryfolders.vdf alone.
    const TempDir home;
    const TempDir first;
    const TempDir second;
    home.makeFolder(".local/share/Steam/steamapps/common/Anarchy Online");
    first.makeFolder("steamapps/common/Anarchy Online");
    second.makeFolder("steamapps/common/Anarchy Online");
    const auto quotedPath = [](const TempDir& library) {
        std::string escaped;
        // Quoted text in a vdf file uses the backslash as its escape sign, so a backslash in the
        // path is written twice: C:\lib becomes C:\\lib. Paths without one pass through unchanged.
        for (const char c : library.path().string()) {
            escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
        }
        return escaped;
    };
    home.writeFile(".local/share/Steam/steamapps/libraryfolders.vdf",
                   "\"libraryfolders\"\n{\n"
                   "\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" +
                       quotedPath(first) +
                       "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"1\"\n"
                       "\t\t}\n\t}\n"
                       "\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" +
                       quotedPath(second) + "\"\n\t}\n}\n");
    // Steam's own folder comes first, then the libraries in the order the file lists them.
    EXPECT_EQ(findGameFolders({home.folder(), "", {}, {}}),
              (std::vector<std::string>{
                  below(home, ".local/share/Steam/steamapps/common/Anarchy Online/"),
                  below(first, "steamapps/common/Anarchy Online/"),
                  below(second, "steamapps/common/Anarchy Online/")}));
}

#ifndef _WIN32
TEST(SearchingSteam, AnInstallationLinkedFromTheOtherPlaceIsFoundOnce) {
    const TempDir home;
    // Both usual places lead to the same folder on disk. The one looked at first, .steam/steam, is
    // kept, and its path is reported as searched rather than with the link resolved.
    home.makeFolder(".local/share/Steam/steamapps/common/Anarchy Online");
    home.makeFolder(".steam");
    std::filesystem::create_directory_symlink(home.path() / ".local/share/Steam",
                                              home.path() / ".steam/steam");
    EXPECT_EQ(
        findGameFolders({home.folder(), "", {}, {}}),
        std::vector<std::string>{below(home, ".steam/steam/steamapps/common/Anarchy Online/")});
}
#endif

TEST(SearchingWindowsPlaces, FindsTheGameOnTheSystemDriveInProgramFilesAndInSteam) {
    // The folder "C" plays the system drive. "C/Program Files/" is passed as a place below but is
    // not made, so a missing place has to be passed over without ending the search.
    const TempDir machine;
    machine.makeFolder("C/Funcom/Anarchy Online");
    machine.makeFolder("C/Program Files (x86)/Funcom/Anarchy Online");
    machine.makeFolder("C/Program Files (x86)/Steam/steamapps/common/Anarchy Online");
    const GameSearchPlaces places{
        "",
        below(machine, "C/"),
        {below(machine, "C/Program Files/"), below(machine, "C/Program Files (x86)/")},
        {below(machine, "C/Program Files (x86)/Steam/")}};
    EXPECT_EQ(findGameFolders(places),
              (std::vector<std::string>{
                  below(machine, "C/Funcom/Anarchy Online/"),
                  below(machine, "C/Program Files (x86)/Funcom/Anarchy Online/"),
                  below(machine, "C/Program Files (x86)/Steam/steamapps/common/Anarchy Online/")}));
}

TEST(SearchingNothing, NoPlacesFindNothing) {
    EXPECT_TRUE(findGameFolders({}).empty());
}

// A vdf text and the library folders to be read from it, in the order of the file.
struct VdfCase {
    const char* name;
    const char* vdf;
    std::vector<std::string> folders;
};

void PrintTo(const VdfCase& entry, std::ostream* out) {
    *out << entry.name;
}

// The native separator as a C string, so it can be appended to the expected paths below, which end
// in one.
const char kSep[] = {common::kPathSeparator, '\0'};

// Today's form keeps the folder under "path" in each numbered block; the older form has it
// directly as the value of the number. Numbers alone do not mark a library: "228980" inside "apps"
// must give nothing, nor may "TimeNextStatsReport". A path that already ends in a separator gets
// no second one, as with "/a\"b/". Text cut off within a path, or no vdf at all, gives an empty
// list instead of an error.
const VdfCase kVdfCases[] = {
    {"TodaysForm",
     "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"/home/p/.local/share/Steam\"\n"
     "\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"4\"\n\t\t}\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t"
     "\"/mnt/games/SteamLibrary\"\n\t}\n}\n",
     {std::string("/home/p/.local/share/Steam") + kSep,
      std::string("/mnt/games/SteamLibrary") + kSep}},
    {"TheOlderForm",
     "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1234\"\n\t\"ContentStatsID\"\t\t\"-"
     "5\"\n"
     "\t\"1\"\t\t\"D:\\\\Games\\\\Steam\"\n}\n",
     {std::string("D:\\Games\\Steam") + kSep}},
    {"EscapedQuote", "\"libraryfolders\" { \"0\" { \"path\" \"/a\\\"b/\" } }", {"/a\"b/"}},
    {"CommentsAndNoPath", "// made by Steam\n\"libraryfolders\" { \"0\" { \"label\" \"x\" } }", {}},
    {"CutShort", "\"libraryfolders\" { \"0\" { \"path\" \"/mnt/ga", {}},
    {"NoVdf", "\x01\x02 not { a } vdf \"", {}},
    {"Empty", "", {}},
};

class ReadingLibraryFolders : public ::testing::TestWithParam<VdfCase> {};

TEST_P(ReadingLibraryFolders, TakesEachLibrarysPathAndNothingElse) {
    EXPECT_EQ(steamLibraryFolders(GetParam().vdf), GetParam().folders);
}

INSTANTIATE_TEST_SUITE_P(Files, ReadingLibraryFolders, ::testing::ValuesIn(kVdfCases),
                         testing::CaseName());

TEST(OrderingByLastPlayed, TheInstallationPlayedLastComesFirstAndOnesWithoutCharactersLast) {
    const TempDir temp;
    temp.makeFolder("none/");
    // Ages in minutes. The folders are passed below as none, old, new, older, which is not the
    // expected order, so returning them unsorted would fail: 5, 90 and 300 minutes come out as
    // new, old, older, and the one without a character goes last.
    makeLayout(temp, {{"old/Prefs/Acc/Alpha/prefs.xml", 90},
                      {"new/Prefs/Acc/Beta/prefs.xml", 5},
                      {"older/Prefs/Acc/Gamma/prefs.xml", 300}});
    const std::vector<std::string> folders = {below(temp, "none/"), below(temp, "old/"),
                                              below(temp, "new/"), below(temp, "older/")};
    EXPECT_EQ(byLastPlayed(folders, {}),
              (std::vector<std::string>{below(temp, "new/"), below(temp, "old/"),
                                        below(temp, "older/"), below(temp, "none/")}));
}

}  // namespace
}  // namespace quorvane::discovery
