/*
 * Runs the character scan, the file walk and the merging of character lists against real trees
 * built in temporary folders. Table rows give the files to make and the paths or Account/Character
 * pairs expected, where order and repeats count. A scan yields an entry for each prefs.xml it
 * accepts, so one character can appear several times; mergeNewCharacters and rebuildCharacters
 * then match such entries against a kept list by character folder. Walk rows that need links, odd
 * entries or unreadable folders bring an arrange function, whose result has to live until the walk
 * is over.
 */
#include "discovery/discovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "tests/discovery/unreadable_folder.h"
#include "tests/support/case_name.h"
#include "tests/support/case_test.h"
#include "tests/support/temp_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace quorvane::discovery {
namespace {

using common::Character;
using common::CharacterList;
using testing::nativePath;
using testing::TempDir;

namespace fs = std::filesystem;

// The collected paths below root, with "/" as separator, for comparing with a literal list.
std::vector<std::string> collectBelow(const std::string& root, const std::string& pattern) {
    // The last part of the pattern is the file name looked for at every level, and what comes
    // before it is the folder where the walk starts.
    std::vector<std::string> paths;
    collectFiles(root + nativePath(pattern), paths);
    for (std::string& path : paths) {
        // The erase below cuts root.size() characters whatever they are, so a path that does not
        // begin with root has to be reported here first.
        EXPECT_EQ(path.compare(0, root.size(), root), 0) << path;
        path.erase(0, root.size());
        std::replace(path.begin(), path.end(), common::kPathSeparator, '/');
    }
    return paths;
}

// "Account/Character" for each found character, in order.
std::vector<std::string> folderNames(const CharacterList& characters) {
    // Display names are left out, so tests that care about them compare them separately.
    std::vector<std::string> names;
    for (const Character& character : characters) {
        names.push_back(character.accountFolder + "/" + character.characterFolder);
    }
    return names;
}

// The Prefs tree of the temporary folder as a game folder of an older client.
common::PrefsTree gameTree(const TempDir& temp) {
    return common::prefsTreeOf(temp.folder());
}

// The files stay empty because these tests depend on names, places and kinds of entries, not on
// content. Paths are relative to the temporary folder, with "/" as separator.
void writeEmptyFiles(const TempDir& temp, const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        temp.writeFile(file, "");
    }
}

// One scan: the files made in the temporary folder, and the "Account/Character" pairs expected, in
// listing order and with repeats.
struct ScanCase {
    const char* name;
    std::vector<std::string> files;
    std::vector<std::string> found;
};

class ScanTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTest, FindsCharacterFoldersHoldingPrefsXml) {
    TempDir temp;
    writeEmptyFiles(temp, GetParam().files);
    const CharacterList found = scanPrefsTree(gameTree(temp));
    EXPECT_EQ(folderNames(found), GetParam().found);
    for (const Character& character : found) {
        // A scan knows folders only. Display names come from the list that its result is merged
        // into.
        EXPECT_EQ(character.displayName, "");
    }
}

// Only the exact spelling "Char0" is left out; "char0" and "CHAR0" are characters like others. A
// prefs.xml counts in the character folder or at any depth below it, unless a hidden folder lies
// between, and each one adds an entry: three files below Hero give "Acc/Hero" three times. Listing
// order ignores letter case, so "y" comes before "Z" and "b" before "B2".
INSTANTIATE_TEST_SUITE_P(
    Trees, ScanTest,
    ::testing::Values(ScanCase{"CharZeroOnlyInExactCase",
                               {"Prefs/Acc1/Char0/prefs.xml", "Prefs/Acc2/char0/prefs.xml",
                                "Prefs/Acc3/CHAR0/prefs.xml"},
                               {"Acc2/char0", "Acc3/CHAR0"}},
                      ScanCase{
                          "PrefsXmlAtWrongLevels",
                          {"Prefs/prefs.xml", "Prefs/Acc/prefs.xml", "Prefs/Acc/Hero/prefs.xml"},
                          {"Acc/Hero"}},
                      ScanCase{"HiddenFoldersNotSearched",
                               {"Prefs/.Acc/Hero/prefs.xml", "Prefs/Acc/.Hero/prefs.xml",
                                "Prefs/Acc/Hero/.old/prefs.xml", "Prefs/Acc/Hero/prefs.xml"},
                               {"Acc/Hero"}},
                      ScanCase{"PrefsInCapitals", {"PREFS/acc/Hero/Prefs.XML"}, {"acc/Hero"}},
                      ScanCase{"PrefsInSmallLetters", {"prefs/Acc/Hero/PREFS.xml"}, {"Acc/Hero"}},
                      ScanCase{"RepeatsCharacterWithSeveralPrefsXml",
                               {"Prefs/Acc/Hero/prefs.xml", "Prefs/Acc/Hero/a/prefs.xml",
                                "Prefs/Acc/Hero/b/c/prefs.xml", "Prefs/Acc/Zed/prefs.xml"},
                               {"Acc/Hero", "Acc/Hero", "Acc/Hero", "Acc/Zed"}},
                      ScanCase{"AccountsAndCharactersInListingOrder",
                               {"Prefs/b/Y/prefs.xml", "Prefs/B2/X/prefs.xml",
                                "Prefs/a/Z/prefs.xml", "Prefs/a/y/prefs.xml"},
                               {"a/y", "a/Z", "b/Y", "B2/X"}},
                      ScanCase{"NothingWithoutPrefsFolder", {"Other/Acc/Hero/prefs.xml"}, {}},
                      ScanCase{"OtherFileNamesIgnored",
                               {"Prefs/Acc/Hero/prefs.xml.bak", "Prefs/Acc/Hero/prefs.txt"},
                               {}}),
    testing::CaseName());

TEST(Scan, FindsMoreThanHundredCharacters) {
    TempDir temp;
    std::vector<std::string> expected;
    for (int i = 0; i < 150; ++i) {
        // The name takes seven characters and the terminator. Padding to three digits makes the
        // order of creation the listing order too; unpadded, "Char10" would sort before "Char9"
        // and the expected list would be wrong.
        char name[16];
        std::snprintf(name, sizeof name, "Char%03d", i);
        temp.writeFile(std::string("Prefs/Acc/") + name + "/prefs.xml", "");
        expected.push_back(std::string("Acc/") + name);
    }
    EXPECT_EQ(folderNames(scanPrefsTree(gameTree(temp))), expected);
}

TEST(CharactersFromPaths, TestsEveryPathAndCallsHookForEach) {
    TempDir temp;
    // Only the folder is made and no prefs.xml in it, so a path is judged by whether its character
    // folder exists, not by whether the file does.
    temp.makeFolder("Prefs/Acc/Hero");
    // Spelled "prefs/" while the folder on disk is "Prefs/": the Hero paths must still be taken as
    // lying in the tree, so letter case in that part must not matter.
    const std::string prefs = temp.folder() + nativePath("prefs/");
    // Three of the seven name the existing Hero folder. The others fail in different ways: Gone
    // does not exist, "Acc" stops at the account, the path ending in "p" is shorter than the
    // tree's own folder, and Char0 is no character.
    const std::vector<std::string> paths = {
        prefs + nativePath("Acc/Hero/prefs.xml"),
        prefs + nativePath("Acc/Gone/prefs.xml"),
        prefs + nativePath("Acc/Hero/x/prefs.xml"),
        prefs + "Acc",
        temp.folder() + "p",
        prefs + nativePath("Acc/Char0/prefs.xml"),
        prefs + nativePath("Acc/Hero/prefs.xml"),
    };
    int calls = 0;
    const CharacterList found = charactersFromPaths(gameTree(temp), paths, [&calls] { ++calls; });
    EXPECT_EQ(folderNames(found), (std::vector<std::string>{"Acc/Hero", "Acc/Hero", "Acc/Hero"}));
    // The hook counts paths looked at, not characters found: seven calls, though only three paths
    // gave an entry.
    EXPECT_EQ(calls, 7);
}

TEST(StorableScan, ReadsTheTreeGivenLeavingOutNamesWithLineBreaksAndTellsThePathsFirst) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows allows no line break in a name";
#endif
    // Four of the files below lie in the tree that is scanned, two of them with a line feed or a
    // carriage return in the account or character name. Epsilon lies in the temporary folder's own
    // Prefs and would raise the count to five if that were read as well.
    TempDir temp;
    // An installation's tree, as today's client keeps it.
    const std::string tree = "1a2b3c4d/Anarchy Online/Prefs/";
    temp.writeFile(tree + "Acc/Alpha/prefs.xml", "");
    temp.writeFile(tree + "Acc/Be\nta/prefs.xml", "");
    temp.writeFile(tree + "Ac\rc/Gamma/prefs.xml", "");
    temp.writeFile(tree + "Acc/Delta/prefs.xml", "");
    temp.writeFile("Prefs/Acc/Epsilon/prefs.xml", "");
    std::vector<std::string> told;
    // Both hooks write to one list, so the order between them can be checked and not just the
    // number of calls.
    const ScanProgress progress{
        [&told](std::size_t paths) { told.push_back("collected " + std::to_string(paths)); },
        [&told] { told.push_back("path"); }};
    const CharacterList found =
        scanStorableCharacters({temp.folder() + nativePath(tree)}, progress);
    EXPECT_EQ(folderNames(found), (std::vector<std::string>{"Acc/Alpha", "Acc/Delta"}));
    // The count is told once, before the first path, and covers the names left out later: four
    // paths collected, four steps, two characters kept.
    EXPECT_EQ(told, (std::vector<std::string>{"collected 4", "path", "path", "path", "path"}));
}

TEST(CollectingFiles, AppendsWithoutClearing) {
    TempDir temp;
    temp.writeFile("top/prefs.xml", "");
    const std::string pattern = temp.folder() + nativePath("top/prefs.xml");
    // An entry from before the call has to stay in front of what the walk adds, so a caller can
    // gather several walks in one list.
    std::vector<std::string> paths = {"kept"};
    collectFiles(pattern, paths);
    EXPECT_EQ(paths, (std::vector<std::string>{"kept", pattern}));
}

TEST(CollectingFiles, WalkAskedToStopOpensNoFurtherFolder) {
    TempDir temp;
    writeEmptyFiles(temp, {"top/prefs.xml", "top/a/prefs.xml"});
    const std::string pattern = temp.folder() + nativePath("top/prefs.xml");
    // The stop is requested before the walk begins, so even the file directly in "top" must not be
    // collected.
    std::stop_source stop;
    stop.request_stop();
    std::vector<std::string> paths;
    collectFiles(pattern, paths, stop.get_token());
    EXPECT_TRUE(paths.empty());
    // The same walk with a token nobody stops finds both files, which shows that the empty list
    // above came from the stop and not from the tree. The temporary stop_source lives until the
    // call returns.
    collectFiles(pattern, paths, std::stop_source().get_token());
    EXPECT_EQ(paths.size(), 2u);
}

// Built with POSIX calls, as no single path reaches that deep; Windows' side of the rule is
// tried in file_system_windows_test.cpp.
#ifndef _WIN32
TEST(CollectingFiles, LeavesOutWhatLiesBeyondTheLongestPathTheSystemOpens) {
    TempDir temp;
    writeEmptyFiles(temp, {"top/prefs.xml"});
    // Made relative to each parent, as no single path reaches that deep.
    const std::string name(200, 'n');
    // The descriptor of the current folder stands in for its path: each mkdirat and openat passes
    // one short name, so the length limit does not apply while building.
    int fd = ::open((temp.path() / "top").c_str(), O_RDONLY | O_DIRECTORY);
    // Here length is what the levels so far add to the path, 201 characters each (200 and a
    // separator). With Linux's PATH_MAX of 4096 the loop makes 41 levels and ends at 8241, about
    // twice the limit.
    for (std::size_t length = 0; fd >= 0 && length < 2 * PATH_MAX; length += name.size() + 1) {
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        const int child = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        // Puts files on both sides of the limit. With a PATH_MAX of 4096 they go in where length
        // is 3216, 3417, 3618, 3819 and 4020; the last one's folder already ends beyond 4096.
        if (length > PATH_MAX - 1000 && length < PATH_MAX) {
            ::close(::openat(child, "prefs.xml", O_WRONLY | O_CREAT, 0644));
        }
        ::close(fd);
        // The parent is closed by now, so one descriptor is open at a time however deep the chain
        // gets.
        fd = child;
    }
    // A failed openat leaves -1 here and ends the loop early. Without this check a chain that is
    // too short would pass for a deep one.
    ASSERT_GE(fd, 0);
    ::close(::openat(fd, "prefs.xml", O_WRONLY | O_CREAT, 0644));
    ::close(fd);

    std::vector<std::string> list;
    collectFiles(temp.folder() + "top/prefs.xml", list);
    // The shallow file and some of those just within the limit; never the one beyond it.
    ASSERT_GE(list.size(), 2u);
    for (const std::string& path : list) {
        // Strictly less, because PATH_MAX includes the terminating null character.
        EXPECT_LT(path.size(), static_cast<std::size_t>(PATH_MAX));
        EXPECT_TRUE(common::fileExists(path)) << path.size();
    }
}
#endif

// An entry that is neither a plain file nor a folder: a FIFO; on Windows, which keeps none in
// its folders, a file with the system attribute.
void makeSystemEntry(const fs::path& path) {
    // Creates the parent folders too, so a case need not list them among its files.
    fs::create_directories(path.parent_path());
#ifdef _WIN32
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_SYSTEM, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ::CloseHandle(file);
#else
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
#endif
}

// What a walk case makes beside its files, for as long as the walk runs: what undoes it when
// released (null when nothing needs undoing), or why this system cannot make it.
struct Arranged {
    // A shared_ptr<void> remembers how to delete the object it was made with, so any kind of guard
    // can be kept here without naming its type.
    std::shared_ptr<void> keep;
    // Empty when everything was made. Any text makes the test skip itself with that text as the
    // reason.
    std::string cannotBeMade;
};

// Both entries carry the very name the walk looks for, so only their kind can keep them out of the
// result.
Arranged systemEntryAndFolderNamedLikeTheFile(const TempDir& temp) {
    makeSystemEntry(temp.path() / "top/system/prefs.xml");
    temp.makeFolder("top/folder/prefs.xml");
    return {};
}

// Link targets are resolved from the folder that holds the link: "../../elsewhere/real.xml" leads
// from top/linked to the temporary folder. The real file lies outside "top" and under another
// name, so it can be found through the link only.
Arranged brokenAndWorkingFileLinks(const TempDir& temp) {
    temp.writeFile("elsewhere/real.xml", "");
    temp.makeFolder("top/broken");
    fs::create_symlink("missing.xml", temp.path() / "top/broken/prefs.xml");
    temp.makeFolder("top/linked");
    fs::create_symlink("../../elsewhere/real.xml", temp.path() / "top/linked/prefs.xml");
    return {};
}

// Links back up, to the folder itself, to a sibling, and to a folder outside the walk.
Arranged folderLinksInEveryDirection(const TempDir& temp) {
    // The folder top/a exists by now because the row's files are written before this runs. A walk
    // that did not remember the folders it entered would go round through "back" and "self", and
    // would list a's file again through "b".
    fs::create_directory_symlink("..", temp.path() / "top/a/back");
    fs::create_directory_symlink(".", temp.path() / "top/a/self");
    fs::create_directory_symlink("a", temp.path() / "top/b");
    fs::create_directory_symlink("../outside", temp.path() / "top/c");
    return {};
}

Arranged unreadableMiddleFolder(const TempDir& temp) {
    // The guard is handed back to the test, since the folder has to stay unreadable until the walk
    // has passed it.
    auto unreadable = std::make_shared<testing::UnreadableFolder>(temp.path() / "top/b");
    if (!unreadable->ok()) {
        return {nullptr, "this user reads folders regardless of their permissions"};
    }
    return {unreadable, ""};
}

// The result is 404 characters long: "top/" and 200 times "d/". That is beyond Windows' 260 but
// far within Linux's limit, so this case is about depth and not about path length.
std::string twoHundredLevelsBelowTop() {
    std::string deep = "top/";
    for (int level = 0; level < 200; ++level) {
        deep += "d/";
    }
    return deep;
}

#ifdef _WIN32
// Windows' file system finds the folder; the path keeps it as written.
constexpr const char* kFolderAsFound = "PREFS";
#else
// Where letter case counts, the pattern's "PREFS" is resolved to the name on disk, and the
// collected path shows that name.
constexpr const char* kFolderAsFound = "Prefs";
#endif

constexpr const char* kNoLinksOnWindows =
    "Wine makes no symbolic links, and Windows only with a privilege";

// One walk: the empty files made below a temporary folder, what else is made there, the pattern
// path collected (relative, "/" as separator), and the paths found, in order.
struct WalkCase {
    const char* name;
    std::vector<std::string> files;
    // Runs after the files are written and before the walk; null when the files are all the case
    // needs.
    Arranged (*arrange)(const TempDir&);
    std::string pattern;
    std::vector<std::string> found;
    // Why the case cannot be made on Windows; null where it can.
    const char* notOnWindows;
};

// The first rows fix the order: a folder's own files, then its subfolders without regard to case,
// so a, B, c. Names equal but for case follow character order, capitals first: PREFS, Prefs,
// prefs. A leading dot shuts out folders but not files, and "..c" counts as hidden too. Through
// links, a folder is entered at the first path that reaches it: "b" points at "a", already walked,
// and gives nothing, while "c" opens a new folder.
std::vector<WalkCase> walkCases() {
    const std::string deep = twoHundredLevelsBelowTop();
    return {
        {"VisitsOwnFilesFirstThenSubFoldersDepthFirstInListingOrder",
         {"top/prefs.xml", "top/other.xml", "top/B/prefs.xml", "top/a/x/prefs.xml",
          "top/a/prefs.xml", "top/a/x/y/PREFS.XML", "top/c/prefs.xml"},
         nullptr,
         "top/prefs.xml",
         {"top/prefs.xml", "top/a/prefs.xml", "top/a/x/prefs.xml", "top/a/x/y/PREFS.XML",
          "top/B/prefs.xml", "top/c/prefs.xml"},
         nullptr},
        {"ListsNamesThatDifferOnlyInCaseInListingOrder",
         {"top/prefs.xml", "top/Prefs.xml", "top/PREFS.xml"},
         nullptr,
         "top/prefs.xml",
         {"top/PREFS.xml", "top/Prefs.xml", "top/prefs.xml"},
         "Windows' file system cannot hold names that differ only in case"},
        {"CollectsHiddenFilesButDoesNotEnterHiddenFolders",
         {"top/.hidden.xml", "top/shown.xml", "top/.cache/a.xml", "top/sub/.b.xml",
          "top/sub/..c/d.xml"},
         nullptr,
         "top/*.xml",
         {"top/.hidden.xml", "top/shown.xml", "top/sub/.b.xml"},
         nullptr},
        {"ResolvesFolderOfPatternIgnoringCase",
         {"Prefs/Acc/prefs.xml"},
         nullptr,
         "PREFS/PREFS.XML",
         {std::string(kFolderAsFound) + "/Acc/prefs.xml"},
         nullptr},
        {"LeavesOutSystemEntriesAndFolders",
         {"top/plain/prefs.xml"},
         systemEntryAndFolderNamedLikeTheFile,
         "top/prefs.xml",
         {"top/plain/prefs.xml"},
         nullptr},
        {"FollowsFileLinksAndLeavesOutBrokenOnes",
         {},
         brokenAndWorkingFileLinks,
         "top/prefs.xml",
         {"top/linked/prefs.xml"},
         kNoLinksOnWindows},
        {"FollowsLinksButEntersNoFolderTwice",
         {"top/a/prefs.xml", "outside/prefs.xml"},
         folderLinksInEveryDirection,
         "top/prefs.xml",
         {"top/a/prefs.xml", "top/c/prefs.xml"},
         kNoLinksOnWindows},
        {"WalksFolderTwoHundredLevelsDeep",
         {"top/prefs.xml", deep + "prefs.xml"},
         nullptr,
         "top/prefs.xml",
         {"top/prefs.xml", deep + "prefs.xml"},
         "Windows' ANSI file functions take no path longer than MAX_PATH (260)"},
        {"PassesOverFolderThatCannotBeRead",
         {"top/a/prefs.xml", "top/b/prefs.xml", "top/c/prefs.xml"},
         unreadableMiddleFolder,
         "top/prefs.xml",
         {"top/a/prefs.xml", "top/c/prefs.xml"},
         nullptr},
    };
}

using CollectingFilesBelow = testing::CaseTest<WalkCase>;

TEST_P(CollectingFilesBelow, FindsThePathsInWalkOrder) {
    const WalkCase& c = GetParam();
    TempDir temp;
    writeEmptyFiles(temp, c.files);
    // Declared after temp and so destroyed before it: whatever was arranged is undone before the
    // temporary folder's destructor runs.
    const Arranged arranged = c.arrange != nullptr ? c.arrange(temp) : Arranged{};
    if (!arranged.cannotBeMade.empty()) {
        GTEST_SKIP() << arranged.cannotBeMade;
    }
    EXPECT_EQ(collectBelow(temp.folder(), c.pattern), c.found);
}

INSTANTIATE_TEST_SUITE_P(Trees, CollectingFilesBelow, ::testing::ValuesIn(walkCases()),
                         testing::CaseName());

TEST(MergeNewCharacters, AppendsOnlyNewCharFoldersAtTheEnd) {
    // The fields are display name, character folder and account folder. Only the character folder
    // decides what is new: Hero of account Other is already known through Hero of Acc, the second
    // New is a repeat of the first, but "hero" differs in case and is added. That leaves New, hero
    // and Later, hence 3.
    CharacterList list = {{"Hauptfigur", "Hero", "Acc"}, {"", "Alt", "Acc"}};
    const CharacterList found = {
        {"", "Hero", "Other"}, {"", "New", "Acc"},  {"", "Alt", "Acc"},
        {"", "hero", "Acc"},   {"", "New", "Acc2"}, {"", "Later", "Acc"},
    };
    EXPECT_EQ(mergeNewCharacters(list, found), 3U);
    EXPECT_EQ(list, (CharacterList{{"Hauptfigur", "Hero", "Acc"},
                                   {"", "Alt", "Acc"},
                                   {"", "New", "Acc"},
                                   {"", "hero", "Acc"},
                                   {"", "Later", "Acc"}}));
}

TEST(MergeNewCharacters, AfterScanAppendsCharacterThatAppeared) {
    TempDir temp;
    // Two prefs.xml below one character give two scan entries, which the merge into an empty list
    // reduces to one.
    writeEmptyFiles(temp, {"Prefs/Acc/Hero/prefs.xml", "Prefs/Acc/Hero/sub/prefs.xml"});
    CharacterList list;
    EXPECT_EQ(mergeNewCharacters(list, scanPrefsTree(gameTree(temp))), 1U);
    // A name set in the kept list has to survive later merges, though the scans bring Hero again
    // with an empty name.
    list[0].displayName = "Held";

    writeEmptyFiles(temp, {"Prefs/Acc/Alt/prefs.xml"});
    EXPECT_EQ(mergeNewCharacters(list, scanPrefsTree(gameTree(temp))), 1U);
    EXPECT_EQ(list, (CharacterList{{"Held", "Hero", "Acc"}, {"", "Alt", "Acc"}}));
    EXPECT_EQ(mergeNewCharacters(list, scanPrefsTree(gameTree(temp))), 0U);
}

TEST(RebuildCharacters, TakesScanOrderAndCarriesNamesByCharFolder) {
    // Names are looked up by character folder alone, and the first match wins: both Hero entries
    // found get "Erster", even the one in account Other, whose own earlier name was "Zweiter".
    // Entries that were not found again, Gone and hero, are dropped together with their names.
    const CharacterList previous = {
        {"Erster", "Hero", "Acc"},
        {"Zweiter", "Hero", "Other"},
        {"Weg", "Gone", "Acc"},
        {"Klein", "hero", "Acc"},
    };
    const CharacterList found = {{"", "Hero", "Other"}, {"", "New", "Acc"}, {"", "Hero", "Acc"}};
    EXPECT_EQ(rebuildCharacters(previous, found),
              (CharacterList{
                  {"Erster", "Hero", "Other"}, {"", "New", "Acc"}, {"Erster", "Hero", "Acc"}}));
}

}  // namespace
}  // namespace quorvane::discovery
