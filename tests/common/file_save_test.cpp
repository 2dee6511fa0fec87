/*
 * Checks that a save either puts the complete new bytes in place or fails with every existing file
 * as it was, and that the error text follows the save options. The SaveFileTest cases run once for
 * each row of kSaveKinds in a fresh TempDir and compare the bytes read back, the text caught by
 * saveError and the sorted folder listing, where a leftover temporary would show up as an extra
 * name. On POSIX, PlantedLinkTest adds a table of folder modes and owners that decides which
 * symbolic links a save goes through. The last tests cover saveTargetOf and readFolder, on which
 * the listing checks themselves rest.
 */
#include "common/file_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/folder_listing.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace quorvane::common {
namespace {

using testing::readFileBytes;
using testing::TempDir;

namespace fs = std::filesystem;

// Names are sorted by plain bytes, not in listing order, so an expected list must be written in
// byte order too: "data.csv.0123456789abcdef.tm" stands before "data.csv.0123456789abcdeg.tmp"
// because f is less than g.
std::vector<std::string> sortedNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const FolderEntry& entry : readFolder(folder.string())) {
        names.push_back(entry.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The text of the WriteError that saving bytes to path throws; empty when none is thrown.
std::string saveError(const fs::path& path, std::string_view bytes, const SaveOptions& options) {
    // Another type of exception passes through and fails the test, so an empty result does mean
    // that the save returned.
    try {
        saveFile(path, bytes, options);
    } catch (const WriteError& error) {
        return error.what();
    }
    return {};
}

// The two kinds of file the program saves, which differ only in their options.
struct SaveKind {
    // Becomes the end of the test's name, so GoogleTest needs it to be unique in the table and
    // made of letters, digits and underscores.
    const char* name;
    SaveOptions options;
    // What follows the path in the error: the system's reason, or nothing.
    bool tellsReason;
};

// The first row leaves reasonInError at its default and expects a reason; the second turns it off.
// tellsReason is written out by hand, so a changed default shows up as a failing test.
const SaveKind kSaveKinds[] = {
    {"OverviewCsv", {}, true},
    {"SettingsFile", {.keepHiddenAndSystem = true, .reasonInError = false}, false},
};

class SaveFileTest : public ::testing::TestWithParam<SaveKind> {
  protected:
    // GoogleTest builds a new fixture for each test and parameter, so the two kinds never see each
    // other's files.
    TempDir temp;
};

TEST_P(SaveFileTest, ReplacesTheFileOrMakesItAndLeavesNothingBeside) {
    const fs::path old = temp.writeFile("old.csv", "old bytes");
    // Mode 0640. Under the common umask 022 a new file would get 0644, so the check at the end
    // fails if the replacement keeps its own mode instead of taking over that of the old file.
    fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    saveFile(old, "new\r\n", GetParam().options);
    // No bytes at all still have to make a file, of size 0.
    saveFile(temp.path() / "new.csv", "", GetParam().options);
    EXPECT_EQ(readFileBytes(old), "new\r\n");
    EXPECT_TRUE(fs::is_regular_file(temp.path() / "new.csv"));
    EXPECT_EQ(fs::file_size(temp.path() / "new.csv"), 0u);
    // Covers both saves at once: a temporary left by either would be a third name.
    EXPECT_EQ(sortedNames(temp.path()), (std::vector<std::string>{"new.csv", "old.csv"}));
#ifndef _WIN32
    EXPECT_EQ(fs::status(old).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
}

TEST_P(SaveFileTest, FailedSaveLeavesEveryEntryAsItWasAndTellsWhatTheKindTells) {
    // A neighbour that the failing save into the same folder must not touch.
    temp.writeFile("kept/file.csv", "kept");
    const fs::path missing = temp.path() / "missing" / "x.csv";
    // The reason is joined to the path by ". ", so one kind ends in "x.csv. No such file or
    // directory" and the other right after "x.csv".
    const std::string missingReason = GetParam().tellsReason ? ". No such file or directory" : "";
    EXPECT_EQ(saveError(missing, "bytes", GetParam().options),
              "Unable to write to " + missing.string() + missingReason);

    // The new file is written, but cannot take the folder's place.
    const fs::path folder = temp.makeFolder("kept/folder");
#ifdef _WIN32
    // The system words the refusal to put a file in a folder's place differently on each platform.
    const std::string reason = "Permission denied";
#else
    const std::string reason = "Is a directory";
#endif
    EXPECT_EQ(
        saveError(folder, "bytes", GetParam().options),
        "Unable to write to " + folder.string() + (GetParam().tellsReason ? ". " + reason : ""));
    // This save fails after its temporary was written, so the listing shows that the temporary was
    // removed again on the way out.
    EXPECT_EQ(sortedNames(temp.path() / "kept"), (std::vector<std::string>{"file.csv", "folder"}));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(readFileBytes(temp.path() / "kept" / "file.csv"), "kept");
}

TEST_P(SaveFileTest, RemovesOnlyItsOwnStaleTemporariesBesideTheFile) {
    // An hour is old enough for a save to take a temporary as abandoned, while one written just
    // now is not. The limit between the two is not fixed by this test.
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(temp.writeFile("data.csv.0123456789abcdef.tmp", "half"), hourAgo);
    // A temporary of a save still under way, and files that only look alike, stay.
    temp.writeFile("data.csv.fedcba9876543210.tmp", "busy");
    // Each name breaks one part of the pattern: g is no hexadecimal digit, "other" is not the name
    // of the saved file, and ".tm" is not the ending. They are made an hour old as well, so it
    // cannot be their age that keeps them.
    for (const char* name : {"data.csv.0123456789abcdeg.tmp", "other.0123456789abcdef.tmp",
                             "data.csv.0123456789abcdef.tm"}) {
        fs::last_write_time(temp.writeFile(name, "x"), hourAgo);
    }
    saveFile(temp.path() / "data.csv", "new", GetParam().options);
    // Of the five files written before the save, the first is gone and the other four are here,
    // together with data.csv.
    EXPECT_EQ(sortedNames(temp.path()),
              (std::vector<std::string>{
                  "data.csv", "data.csv.0123456789abcdef.tm", "data.csv.0123456789abcdeg.tmp",
                  "data.csv.fedcba9876543210.tmp", "other.0123456789abcdef.tmp"}));
}

TEST_P(SaveFileTest, PathEndingInASeparatorNamesAFolderAndMakesNothing) {
    const fs::path folder = temp.makeFolder("kept/folder");
    const std::string separator = testing::nativePath("/");
    const std::string expected = GetParam().tellsReason ? ". Is a directory" : "";
    // The first path names a folder that exists, the second a name that does not. Both give the
    // same reason, so it follows from the ending separator and not from what is on the disk.
    for (const fs::path& named :
         {fs::path(folder.string() + separator), temp.path() / ("new" + separator)}) {
        EXPECT_EQ(saveError(named, "bytes", GetParam().options),
                  "Unable to write to " + named.string() + expected);
    }
    // Without "new" in the list, the second path has made neither a file nor a folder.
    EXPECT_EQ(sortedNames(temp.path()), std::vector<std::string>{"kept"});
    EXPECT_TRUE(fs::is_empty(folder));
#ifndef _WIN32
    // A link to the folder, named with a separator after it, stays a link.
    fs::create_symlink("kept/folder/", temp.path() / "to-folder");
    // The path given here has no ending separator; the one in the link's own text has the same
    // effect.
    EXPECT_EQ(saveError(temp.path() / "to-folder", "bytes", GetParam().options),
              "Unable to write to " + (temp.path() / "to-folder").string() + expected);
    EXPECT_TRUE(fs::is_symlink(temp.path() / "to-folder"));
    EXPECT_TRUE(fs::is_empty(folder));
#endif
}

TEST_P(SaveFileTest, ReadOnlyFileIsNotReplacedAndTheErrorSaysSo) {
    const fs::path file = temp.writeFile("data/report.csv", "old");
    // On POSIX, renaming a new file over this one needs the right to write to the folder, not to
    // the file. The save therefore has to look at the file's own mode to refuse.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    {
        // As any user meets it: root's right to write any file set aside.
        const testing::WithoutFileOverrides asUser;
        EXPECT_EQ(saveError(file, "new", GetParam().options),
                  "Unable to write to " + file.string() +
                      (GetParam().tellsReason ? ". The file is read-only" : ""));
    }
    EXPECT_EQ(readFileBytes(file), "old");
    EXPECT_EQ(sortedNames(temp.path() / "data"), std::vector<std::string>{"report.csv"});
#ifndef _WIN32
    // Root may write it, as the system lets it write the file itself.
    if (::geteuid() == 0) {
        // Depends on asUser having ended with the block above, which gives root its rights back.
        saveFile(file, "new", GetParam().options);
        EXPECT_EQ(readFileBytes(file), "new");
    }
#endif
}

#ifndef _WIN32
// Wine makes no symbolic links.
TEST_P(SaveFileTest, WritesThroughALinkWhichStaysALink) {
    const fs::path target = temp.writeFile("data/target.csv", "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    // A stale temporary of an earlier save through the link lies beside the target.
    fs::last_write_time(temp.writeFile("data/target.csv.0123456789abcdef.tmp", "half"),
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
    // A relative target is resolved from the folder that holds the link, not from the working
    // folder, so a save has to do the same to find data/target.csv.
    fs::create_symlink("data/target.csv", temp.path() / "link.csv");
    saveFile(temp.path() / "link.csv", "new", GetParam().options);
    EXPECT_TRUE(fs::is_symlink(temp.path() / "link.csv"));
    // Compares the link's text as written, so a link made anew with a full path would fail here
    // although it led to the same file.
    EXPECT_EQ(fs::read_symlink(temp.path() / "link.csv"), fs::path("data/target.csv"));
    EXPECT_EQ(readFileBytes(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // The temporary belongs beside the target, where the rename stays within one folder. This
    // listing shows none beside the link, and the next one that the stale temporary is gone and no
    // new one was left.
    EXPECT_EQ(sortedNames(temp.path()), (std::vector<std::string>{"data", "link.csv"}));
    EXPECT_EQ(sortedNames(temp.path() / "data"), std::vector<std::string>{"target.csv"});
}

TEST_P(SaveFileTest, ReplacesABrokenLinkByTheFile) {
    // The target's folder is missing too, so there is nowhere to write through to, and the file
    // takes the link's own place.
    fs::create_symlink("missing/target.csv", temp.path() / "link.csv");
    saveFile(temp.path() / "link.csv", "new", GetParam().options);
    EXPECT_FALSE(fs::is_symlink(temp.path() / "link.csv"));
    EXPECT_EQ(readFileBytes(temp.path() / "link.csv"), "new");
}
#endif

INSTANTIATE_TEST_SUITE_P(Kinds, SaveFileTest, ::testing::ValuesIn(kSaveKinds),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// Who owns what in a folder of links planted by another user: the user saving (root in CI) or
// another user.
enum class Owner { kSelf, kOther };

struct LinkCase {
    const char* name;
    // Set in full on the shared folder, sticky bit included.
    fs::perms folderMode;
    Owner folderOwner;
    Owner linkOwner;
    // As the system's rule against planted links (protected_symlinks) decides.
    bool followed;
};

// Mode 01777, as /tmp usually has: everyone may add entries, but the sticky bit keeps users from
// removing those of others.
constexpr auto kShared = fs::perms::all | fs::perms::sticky_bit;
// Mode 01775: still sticky, but others can no longer add a link.
constexpr auto kStickyOthersMayNotWrite = kShared & ~fs::perms::others_write;

// The first row meets every condition for a refusal: a sticky folder, writable by others, with a
// link owned neither by the user saving nor by the folder's owner. Each later row takes one
// condition away, and that is enough for the link to be followed.
const LinkCase kLinkCases[] = {
    {"AnotherUsersLinkInASharedFolder", kShared, Owner::kSelf, Owner::kOther, false},
    {"TheFolderOwnersLinkInASharedFolder", kShared, Owner::kOther, Owner::kOther, true},
    {"OwnLinkInAnotherUsersSharedFolder", kShared, Owner::kOther, Owner::kSelf, true},
    {"AnotherUsersLinkInAFolderWithoutTheStickyBit", fs::perms::all, Owner::kSelf, Owner::kOther,
     true},
    {"AnotherUsersLinkInAStickyFolderOthersMayNotWrite", kStickyOthersMayNotWrite, Owner::kSelf,
     Owner::kOther, true},
};

class PlantedLinkTest : public ::testing::TestWithParam<LinkCase> {
  protected:
    // An id of no user of this test: nobody's.
    static constexpr uid_t kOtherUser = 65534;

    // Uses lchown, which changes a link itself where chown would change its target. The group id
    // -1 leaves the group alone. Gives false when the system refuses, as it does when an ordinary
    // user gives an entry away.
    bool chownTo(const fs::path& entry, Owner owner) {
        const uid_t uid = owner == Owner::kSelf ? ::geteuid() : kOtherUser;
        return ::lchown(entry.c_str(), uid, static_cast<gid_t>(-1)) == 0;
    }

    TempDir temp;
};

// The user's own file, and in a shared folder another user's links to it and to its folder,
// reached by name, through a folder link, and through a link of the user's own.
TEST_P(PlantedLinkTest, IsFollowedOnlyWhereTheSystemsRuleWouldFollowIt) {
    const LinkCase& c = GetParam();
    const fs::path target = temp.writeFile("own/target.csv", "own bytes");
    const fs::path shared = temp.makeFolder("shared");
    fs::create_symlink(target, shared / "report.csv");
    fs::create_symlink(target.parent_path(), shared / "folder");
    // A chain: mine.csv leads to shared/report.csv, which leads to the target. The first link is
    // in an ordinary folder, so a check of that link alone would miss the second.
    fs::create_symlink("shared/report.csv", temp.path() / "mine.csv");
    if (!chownTo(shared / "report.csv", c.linkOwner) || !chownTo(shared / "folder", c.linkOwner) ||
        !chownTo(shared, c.folderOwner)) {
        GTEST_SKIP() << "links of another user need root";
    }
    // Set by a call of its own, so that the umask cannot take bits away as it does when a folder
    // is made.
    fs::permissions(shared, c.folderMode);

    for (const fs::path& saved :
         {shared / "report.csv", shared / "folder" / "target.csv", temp.path() / "mine.csv"}) {
        SCOPED_TRACE(saved.string());
        // shared/folder/target.csv is no link itself, only reached through one, so it is left to
        // the saves below.
        if (fs::is_symlink(saved)) {
            // For a link that is not followed, saveTargetOf gives the path back unchanged and does
            // not throw; the refusal comes from saveFile.
            EXPECT_EQ(saveTargetOf(saved), c.followed ? fs::canonical(target) : saved);
        }
        for (const SaveKind& kind : kSaveKinds) {
            const std::string error = saveError(saved, "new bytes", kind.options);
            if (c.followed) {
                EXPECT_EQ(error, "");
                EXPECT_EQ(readFileBytes(target), "new bytes");
            } else {
                // The error names the path that was asked for, not the link that caused it: for
                // mine.csv it says mine.csv, although the refused link is shared/report.csv.
                EXPECT_EQ(error, "Unable to write to " + saved.string() +
                                     (kind.tellsReason ? ". The path leads through a link of "
                                                         "another user in a folder that "
                                                         "everyone may write to"
                                                       : ""));
                EXPECT_EQ(readFileBytes(target), "own bytes");
            }
        }
    }
    // Holds for followed and refused links alike: a save writes to the target and never puts a
    // file in a link's place here.
    EXPECT_TRUE(fs::is_symlink(shared / "report.csv"));
    EXPECT_TRUE(fs::is_symlink(shared / "folder"));
    EXPECT_TRUE(fs::is_symlink(temp.path() / "mine.csv"));
    EXPECT_EQ(sortedNames(shared), (std::vector<std::string>{"folder", "report.csv"}));
    EXPECT_EQ(sortedNames(target.parent_path()), std::vector<std::string>{"target.csv"});
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedLinkTest, ::testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

TEST(SaveFile, SavesToANameOutsideTheAnsiCodePage) {
    TempDir temp;
    // Greek capital sigma and Cyrillic zhe. Windows-1252, for one, has neither, so a path
    // converted to it on the way would lose the name.
    const fs::path file = temp.path() / fs::path(u8"\u03a3\u0436.csv");
    saveFile(file, "x");
    EXPECT_EQ(readFileBytes(file), "x");
}

TEST(SaveTargetOf, IsThePathItselfWhereNoLinkStands) {
    TempDir temp;
    const fs::path file = temp.writeFile("file.csv", "x");
    EXPECT_EQ(saveTargetOf(file), file);
    // A path where nothing exists yet is no error, as a save may be about to make the file.
    EXPECT_EQ(saveTargetOf(temp.path() / "missing.csv"), temp.path() / "missing.csv");
#ifndef _WIN32
    // Each link of a chain is followed to the file at its end.
    fs::create_symlink("file.csv", temp.path() / "first");
    fs::create_symlink("first", temp.path() / "second");
    // Past a link the result is a canonical path, which can differ from file where the temporary
    // folder itself is reached through a link.
    EXPECT_EQ(saveTargetOf(temp.path() / "second"), fs::canonical(file));
#endif
}

TEST(ReadFolder, GivesEveryNameAsTheSystemHasItWithItsKindAndNoneForAMissingFolder) {
    TempDir temp;
    temp.writeFile(".hidden", "");
    temp.makeFolder("folder");
    std::vector<FolderEntry> expected = {{".hidden", EntryKind::kFile},
                                         {"folder", EntryKind::kFolder}};
#ifndef _WIN32
    // A name that is not UTF-8; on Windows names are in the ANSI code page.
    temp.writeFile("K\xE4se", "");
    // A link is listed with the kind of its target. One without a target is still listed, as
    // kOther, whereas OpenFolder leaves it out.
    fs::create_symlink("folder", temp.path() / "folder-link");
    fs::create_symlink("missing", temp.path() / "broken-link");
    expected.insert(expected.end(), {{"K\xE4se", EntryKind::kFile},
                                     {"folder-link", EntryKind::kFolder},
                                     {"broken-link", EntryKind::kOther}});
#endif
    std::vector<FolderEntry> entries = readFolder(temp.path().string());
    // Names are unique within a folder, so the name alone gives a fixed order; the kinds are
    // compared by the equality check.
    const auto byName = [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; };
    std::sort(entries.begin(), entries.end(), byName);
    std::sort(expected.begin(), expected.end(), byName);
    EXPECT_EQ(entries, expected);
    EXPECT_TRUE(readFolder((temp.path() / "missing").string()).empty());
}

}  // namespace
}  // namespace quorvane::common
