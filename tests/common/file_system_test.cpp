/*
 * Pins down how paths and names are handled on POSIX and Windows: splitting off a folder,
 * comparing, matching and ordering names, and finding entries whose case differs from the path
 * given. The functions that work on text alone are tested through tables. Lookups run on real
 * folders in a TempDir, many of them on the small tree that GameFolderTree builds, with resolvedTo
 * choosing the spelling to expect on each platform. The remaining tests ask whether a folder takes
 * new files and make nested folders.
 */
#include "common/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/temp_dir.h"

namespace quorvane::common {
namespace {

using testing::nativePath;
using testing::TempDir;

struct FolderOfCase {
    const char* path;
    const char* folder;
};

class FolderOfTest : public ::testing::TestWithParam<FolderOfCase> {};

TEST_P(FolderOfTest, GivesTheFolderWithoutItsEndingSeparatorButAtARoot) {
    EXPECT_EQ(folderOf(GetParam().path), GetParam().folder) << GetParam().path;
}

// An ending separator belongs to the last name, so "a/b/" gives "a", and a doubled one goes as a
// whole, so "a//c.ini" gives "a" and not "a/". A root keeps its separator, since "C:" without it
// would mean another folder. With nothing above, as for "c.ini" or "/" itself, the result is
// empty.
const FolderOfCase kFolderOfCases[] = {
    {"a/b/c.ini", "a/b"},
    {"a/b/", "a"},
    {"a//c.ini", "a"},
    {"/c.ini", "/"},
    {"c.ini", ""},
    {"", ""},
    {"/", ""},
#ifdef _WIN32
    {"C:\\Games\\AO\\c.ini", "C:\\Games\\AO"},
    {"C:/Games/c.ini", "C:/Games"},
    {"C:\\Games/AO\\", "C:\\Games"},
    {"C:\\c.ini", "C:\\"},
    {"C:c.ini", ""},
#else
    // A backslash is a byte of a name on POSIX.
    {"a\\b/c\\d", "a\\b"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Paths, FolderOfTest, ::testing::ValuesIn(kFolderOfCases));

TEST(EqualsIgnoreCase, FoldsAsciiLettersOnly) {
    EXPECT_TRUE(equalsIgnoreCase("Prefs.XML", "prefs.xml"));
    EXPECT_TRUE(equalsIgnoreCase("", ""));
    EXPECT_FALSE(equalsIgnoreCase("prefs", "prefs.xml"));
    // Windows-1252 "Ä" and "ä" are other bytes, not ASCII letters.
    EXPECT_FALSE(equalsIgnoreCase("\xC4", "\xE4"));
    // These are 0x5B and 0x7B, which differ by 0x20 just as "A" and "a" do. Folding that bit
    // without first checking for a letter would make them equal.
    EXPECT_FALSE(equalsIgnoreCase("[", "{"));
}

struct PatternCase {
    const char* name;
    // "*" stands for any run of characters, even an empty one, and "?" for exactly one. A dot
    // stands for itself.
    const char* pattern;
    bool matches;
};

class MatchesPatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(MatchesPatternTest, MatchesIgnoringAsciiCase) {
    const PatternCase& c = GetParam();
    EXPECT_EQ(matchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

// With "p?efs.xml", the name "pefs.xml" fails because "?" takes the first e and the next e then
// meets an f. "*X*X*" needs two of its letter, which "aXbXc" has and "aXb" has not. The pattern
// must cover the whole name, so "prefs.xml.bak" does not match "prefs.xml".
INSTANTIATE_TEST_SUITE_P(
    Table, MatchesPatternTest,
    ::testing::Values(
        PatternCase{"prefs.xml", "prefs.xml", true}, PatternCase{"PREFS.XML", "prefs.xml", true},
        PatternCase{"prefs.xml.bak", "prefs.xml", false},
        PatternCase{"xprefs.xml", "prefs.xml", false}, PatternCase{"prefsXxml", "prefs.xml", false},
        PatternCase{"", "prefs.xml", false}, PatternCase{"", "*", true},
        PatternCase{"anything", "*", true}, PatternCase{"log.HTML", "*.html", true},
        PatternCase{".html", "*.html", true}, PatternCase{"a.html.txt", "*.html", false},
        PatternCase{"prefs.xml", "p?efs.x*", true}, PatternCase{"pefs.xml", "p?efs.xml", false},
        PatternCase{"aXbXc", "*X*X*", true}, PatternCase{"aXb", "*X*X*", false},
        PatternCase{"\xC4.xml", "\xE4.xml", false}));

TEST(ListingOrderLess, SortsIgnoringCaseThenByBytes) {
    struct Case {
        const char* before;
        const char* after;
    };
    // "Zed" comes before "_x" because Z is 0x5A and _ is 0x5F; folding to small letters would
    // compare 0x7A and turn them round. The last row needs bytes compared as unsigned, since 0xC4
    // as a signed char is negative and would come before "z".
    const Case cases[] = {
        {"alpha", "Beta"},   // case does not decide first
        {"Beta", "gamma"},   // nor later
        {"Prefs", "prefs"},  // equal ignoring case: bytes decide
        {"ab", "abc"},       // a prefix comes first
        {"Zed", "_x"},       // letters compare as capitals, as NTFS sorts
        {"z", "\xC4"},       // bytes above ASCII after ASCII
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(listingOrderLess(c.before, c.after)) << c.before << " < " << c.after;
        // Checked both ways round, and below for equal names, because std::sort needs an order in
        // which no name is less than itself and no two are each less than the other.
        EXPECT_FALSE(listingOrderLess(c.after, c.before)) << c.after << " < " << c.before;
    }
    EXPECT_FALSE(listingOrderLess("same", "same"));
}

// What resolvePath gives for a written path: the names as they exist on Linux; on Windows the
// path as written, since the file system there matches names without regard to case itself.
std::string resolvedTo([[maybe_unused]] const std::string& written,
                       [[maybe_unused]] const std::string& existing) {
#ifdef _WIN32
    return written;
#else
    return existing;
#endif
}

// A game folder as the game lays it out: Prefs/Account/Hero/Playershoplog.html.
class GameFolderTree : public ::testing::Test {
  protected:
    // The five bytes of the content are what the stamp test expects as the size.
    GameFolderTree() { temp.writeFile("Prefs/Account/Hero/Playershoplog.html", "log\r\n"); }

    // The full path of relative, written with the platform's separator.
    std::string at(std::string_view relative) const { return root + nativePath(relative); }

    TempDir temp;
    // Must stay declared after temp, as members are initialized in that order. It ends with a
    // separator, so at() can simply append to it.
    const std::string root = temp.folder();
};

TEST_F(GameFolderTree, ResolvesEveryComponentIgnoringCase) {
    const std::string file = at("prefs/ACCOUNT/hero/playershoplog.HTML");
    EXPECT_EQ(resolvePath(file), resolvedTo(file, at("Prefs/Account/Hero/Playershoplog.html")));
    // The ending separator is kept in the result.
    const std::string folder = at("PREFS/account/");
    EXPECT_EQ(resolvePath(folder), resolvedTo(folder, at("Prefs/Account/")));
    // fileExists and folderExists find names in any case themselves; the caller need not call
    // resolvePath first.
    EXPECT_TRUE(fileExists(at("prefs/account/hero/PLAYERSHOPLOG.html")));
    EXPECT_TRUE(folderExists(at("prefs/account/HERO")));
}

TEST_F(GameFolderTree, KeepsPathAsWrittenFromFirstMissingComponentOn) {
    // "prefs" is still corrected to "Prefs". Nothing matches "Missing", so the rest cannot be
    // looked up and stays as written.
    const std::string missingFolder = at("prefs/Missing/hero/x");
    EXPECT_EQ(resolvePath(missingFolder), resolvedTo(missingFolder, at("Prefs/Missing/hero/x")));
    const std::string missingFile = at("prefs/account/hero/nolog.html");
    EXPECT_EQ(resolvePath(missingFile),
              resolvedTo(missingFile, at("Prefs/Account/Hero/nolog.html")));
    EXPECT_FALSE(fileExists(at("prefs/missing/hero/playershoplog.html")));
    EXPECT_FALSE(folderExists(at("prefs/account/villain")));
}

TEST_F(GameFolderTree, TellsFilesFromFolders) {
    // Both paths do lead to an entry, so it is the kind of the entry that makes these false.
    EXPECT_FALSE(fileExists(at("prefs/account/hero")));
    EXPECT_FALSE(folderExists(at("prefs/account/hero/playershoplog.html")));
}

TEST_F(GameFolderTree, StampsTellAFileFromItsReplacementAndNameNoFolder) {
    const FileStamp first = fileStamp(at("prefs/account/hero/PLAYERSHOPLOG.html"));
    ASSERT_TRUE(first.exists);
    EXPECT_EQ(first.size, 5u);
    // The same file reached by another spelling gives an equal stamp.
    EXPECT_EQ(fileStamp(at("Prefs/Account/Hero/Playershoplog.html")), first);
    EXPECT_FALSE(fileStamp(at("prefs/account/hero")).exists);
    EXPECT_FALSE(fileStamp(at("prefs/account/hero/missing.html")).exists);

    // The replacement is written while the old file still exists and then renamed over it, so the
    // two have to be different files to the system. Writing into the old file would have kept its
    // identity.
    temp.writeFile("Prefs/Account/Hero/new.html", "other\r\n");
    std::filesystem::rename(temp.path() / "Prefs/Account/Hero/new.html",
                            temp.path() / "Prefs/Account/Hero/Playershoplog.html");
    const FileStamp replaced = fileStamp(at("Prefs/Account/Hero/Playershoplog.html"));
    EXPECT_TRUE(replaced.exists);
    EXPECT_FALSE(replaced.sameFile(first));
    EXPECT_EQ(replaced.size, 7u);
    EXPECT_TRUE(replaced.sameFile(replaced));
    // Two empty stamps have equal members and still do not count as the same file, so two missing
    // files are not taken for one.
    EXPECT_FALSE(FileStamp{}.sameFile(FileStamp{}));
}

TEST_F(GameFolderTree, TakesFixedPartAsItStands) {
    // The second argument is a length in bytes, counted from the start of the path. On Linux there
    // is no "prefs", and since the fixed part is not corrected, "account" cannot be found below it
    // and stays as written.
    const std::string fixed = at("prefs/");
    EXPECT_EQ(resolvePath(fixed + "account", fixed.size()), fixed + "account");
    // With the fixed part spelled as on disk, the names after it are resolved as usual.
    const std::string exact = at("Prefs/");
    const std::string written = exact + nativePath("account/HERO");
    EXPECT_EQ(resolvePath(written, exact.size()),
              resolvedTo(written, exact + nativePath("Account/Hero")));
}

TEST(ResolvePath, ExactNameWinsOverOtherCase) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows' file system cannot hold names that differ only in case";
#endif
    TempDir temp;
    const std::string root = temp.folder();
    // Two folders, and in one of them two files, that differ only in case, so a lookup has to
    // choose between them.
    temp.writeFile("Prefs/upper.txt", "");
    temp.writeFile("prefs/lower.txt", "");
    temp.writeFile("prefs/Lower.txt", "");

    EXPECT_EQ(resolvePath(root + "Prefs/"), root + "Prefs/");
    EXPECT_EQ(resolvePath(root + "prefs/"), root + "prefs/");
    EXPECT_EQ(resolvePath(root + "prefs/lower.txt"), root + "prefs/lower.txt");
    EXPECT_TRUE(fileExists(root + "prefs/LOWER.txt"));
    // Neither spelled as written: the first in listing order.
    EXPECT_EQ(resolvePath(root + "PREFS/"), root + "Prefs/");
    // "Lower.txt" and "lower.txt" are equal ignoring case, so their bytes decide: L is 0x4C and l
    // is 0x6C, which puts "Lower.txt" first.
    EXPECT_EQ(resolvePath(root + "prefs/LOWER.TXT"), root + "prefs/Lower.txt");
}

TEST(FolderWritable, IsTrueForAnOrdinaryFolderAndFalseForWhatIsNoFolder) {
    TempDir temp;
    temp.writeFile("file.txt", "");
    EXPECT_TRUE(folderWritable(temp.folder()));
    // The same folder without its ending separator.
    EXPECT_TRUE(folderWritable(temp.path().string()));
    EXPECT_FALSE(folderWritable(temp.folder() + "missing"));
    EXPECT_FALSE(folderWritable(temp.folder() + "file.txt"));
    // The trial file of Windows leaves nothing behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(FolderWritable, IsFalseForAFolderThatRefusesNewFiles) {
    TempDir temp;
    const auto folder = temp.makeFolder("locked");
    {
        const testing::ReadOnlyFolder readOnly(folder);
        // Where the guard could not make the folder refuse files, the check below would fail for a
        // reason that has nothing to do with folderWritable.
        if (!readOnly.ok()) {
            GTEST_SKIP() << "this system cannot make a folder refuse new files";
        }
        EXPECT_FALSE(folderWritable(folder.string()));
    }
    // True again once the guard has ended, so the false above came from the refusal and not from
    // the folder's path.
    EXPECT_TRUE(folderWritable(folder.string()));
}

#ifndef _WIN32
TEST(FolderWritable, FollowsPermissionsOnceRootsOverrideIsSetAside) {
    TempDir temp;
    const auto folder = temp.makeFolder("bin");
    // Mode 0555 has no write bit for anyone, but root may write regardless, hence the guard before
    // the check.
    std::filesystem::permissions(folder, std::filesystem::perms(0555));
    {
        const testing::WithoutFileOverrides asUser;
        EXPECT_FALSE(folderWritable(folder.string()));
    }
    std::filesystem::permissions(folder, std::filesystem::perms(0755));
    // Needed here too: without it, root would get true whatever the mode, and the check would say
    // nothing about 0755.
    const testing::WithoutFileOverrides asUser;
    EXPECT_TRUE(folderWritable(folder.string()));
}
#endif

TEST(CreateFolders, CreatesTheFolderAndItsMissingParents) {
    TempDir temp;
    const std::string folder = temp.folder() + nativePath("config/Quorvane");
    EXPECT_TRUE(createFolders(folder));
    EXPECT_TRUE(folderExists(folder));
    // Already there: nothing to do, and still true, with or without a final separator.
    EXPECT_TRUE(createFolders(folder));
    EXPECT_TRUE(createFolders(folder + kPathSeparator));
#ifndef _WIN32
    // Mode 0700 on the new folder and, below, on the parent made along the way: a folder made for
    // the user is closed to others at each level.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_EQ(
        std::filesystem::status(temp.path() / "config").permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_all);
#endif
}

TEST(CreateFolders, IsFalseWhereAFileStandsInTheWay) {
    TempDir temp;
    temp.writeFile("config", "");
    // Here the file stands where a parent is needed; in the next line it stands at the end of the
    // path, where being there already is not enough.
    EXPECT_FALSE(createFolders(temp.folder() + nativePath("config/Quorvane")));
    EXPECT_FALSE(createFolders(temp.folder() + "config"));
}

}  // namespace
}  // namespace quorvane::common
