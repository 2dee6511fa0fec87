/*
 * Saves into fresh temporary folders and checks that a save either puts the new bytes in place or
 * leaves what was there untouched. Each test looks at the saved file and, in most cases, at the
 * names around it, since a stray working file would show up as an extra name. Failures are
 * compared as text, with the path and the system's reason in it. The listing used for these checks
 * has a test of its own at the end.
 */
#include "common/file_save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/error.h"
#include "tests/support/temp_dir.h"

namespace quorvane::common {
namespace {

using testing::readFileBytes;
using testing::TempDir;

namespace fs = std::filesystem;

// Sorted by bytes, so that comparisons do not depend on the order in which the system lists a
// folder.
std::vector<std::string> sortedNames(const fs::path& folder) {
    std::vector<std::string> names = folderEntryNames(folder.string());
    std::sort(names.begin(), names.end());
    return names;
}

// The text of the WriteError that saving bytes to path throws; empty when none is thrown.
std::string saveError(const fs::path& path, std::string_view bytes) {
    // Only WriteError is turned into text; another exception would pass through and fail the test.
    try {
        saveFile(path, bytes);
    } catch (const WriteError& error) {
        return error.what();
    }
    return {};
}

TEST(SaveFile, ReplacesTheFileOrMakesItAndLeavesNothingBeside) {
    TempDir temp;
    const fs::path old = temp.writeFile("old.csv", "old bytes");
    // This is mode 0640, checked again after the save: a replacement made with ordinary default
    // permissions would usually differ from it.
    fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    saveFile(old, "new\r\n");
    // Saving no bytes still has to make the file, with size 0.
    saveFile(temp.path() / "new.csv", "");
    EXPECT_EQ(readFileBytes(old), "new\r\n");
    EXPECT_TRUE(fs::is_regular_file(temp.path() / "new.csv"));
    EXPECT_EQ(fs::file_size(temp.path() / "new.csv"), 0u);
    EXPECT_EQ(sortedNames(temp.path()), (std::vector<std::string>{"new.csv", "old.csv"}));
#ifndef _WIN32
    EXPECT_EQ(fs::status(old).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
}

TEST(SaveFile, SavesToANameOutsideTheAnsiCodePage) {
    TempDir temp;
    // A Greek and a Cyrillic letter, neither of which Windows-1252 has. The name survives only if
    // the path is never narrowed to such a code page.
    const fs::path file = temp.path() / fs::path(u8"\u03a3\u0436.csv");
    saveFile(file, "x");
    EXPECT_EQ(readFileBytes(file), "x");
}

#ifndef _WIN32
// Wine makes no symbolic links.
TEST(SaveFile, WritesTheFileALinkPointsTo) {
    TempDir temp;
    const fs::path target = temp.writeFile("data/target.csv", "old");
    // A relative target counts from the link's own folder, so this leads to data/target.csv below
    // temp.
    fs::create_symlink("data/target.csv", temp.path() / "link.csv");
    saveFile(temp.path() / "link.csv", "new");
    // Replacing the link itself would leave a plain file here and the old bytes in the target.
    EXPECT_TRUE(fs::is_symlink(temp.path() / "link.csv"));
    EXPECT_EQ(readFileBytes(target), "new");
    EXPECT_EQ(sortedNames(temp.path() / "data"), std::vector<std::string>{"target.csv"});
}
#endif

TEST(SaveFile, FailedSaveTellsTheSystemsReasonAndLeavesEveryEntryAsItWas) {
    TempDir temp;
    temp.writeFile("kept/file.csv", "kept");
    // The parent folder does not exist, so there is nowhere to write even a working file.
    const fs::path missing = temp.path() / "missing" / "x.csv";
    EXPECT_EQ(saveError(missing, "bytes"),
              "Unable to write to " + missing.string() + ". No such file or directory");

    // The new file is written, but cannot take the folder's place.
    const fs::path folder = temp.makeFolder("kept/folder");
#ifdef _WIN32
    const std::string reason = "Permission denied";
#else
    const std::string reason = "Is a directory";
#endif
    EXPECT_EQ(saveError(folder, "bytes"), "Unable to write to " + folder.string() + ". " + reason);
    // Nothing is left beside the folder, and the next line checks that nothing was put inside it
    // either.
    EXPECT_EQ(sortedNames(temp.path() / "kept"), (std::vector<std::string>{"file.csv", "folder"}));
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(readFileBytes(temp.path() / "kept" / "file.csv"), "kept");
}

TEST(FolderEntryNames, GivesEveryNameAsTheSystemHasItAndNoneForAMissingFolder) {
    TempDir temp;
    temp.writeFile(".hidden", "");
    temp.makeFolder("folder");
#ifndef _WIN32
    // A name that is not UTF-8; on Windows names are in the ANSI code page.
    temp.writeFile("K\xE4se", "");
    EXPECT_EQ(sortedNames(temp.path()), (std::vector<std::string>{".hidden", "K\xE4se", "folder"}));
#else
    EXPECT_EQ(sortedNames(temp.path()), (std::vector<std::string>{".hidden", "folder"}));
#endif
    // A missing folder gives an empty list, not an exception.
    EXPECT_TRUE(folderEntryNames((temp.path() / "missing").string()).empty());
}

}  // namespace
}  // namespace quorvane::common
