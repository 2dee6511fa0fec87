/*
 * Tests OpenFolder, which lists a folder once opened and finds files and subfolders in it by name.
 * Each test builds a small tree in a TempDir, opens folders by full path or from another
 * OpenFolder, and compares paths, entries and lookups. A folder that could not be opened still
 * gives a usable object whose lookups find nothing, so a chain of subfolders can be checked once
 * at its end. The tests that need links, or names differing only in case, are built on POSIX
 * alone.
 */
#include "common/folder_listing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace quorvane::common {
namespace {

using testing::nativePath;
using testing::TempDir;

namespace fs = std::filesystem;

TEST(OpenFolder, ListsFilesAndTheFoldersTheWalkEntersInListingOrder) {
    TempDir temp;
    temp.writeFile("top/b.xml", "");
    temp.writeFile("top/.hidden.xml", "");
    temp.writeFile("top/A/prefs.xml", "");
    temp.makeFolder("top/c");
    // Missing from the expected list although the file .hidden.xml is in it: a leading dot leaves
    // out this folder, but not a file.
    temp.makeFolder("top/.cache");
    const std::vector<FolderEntry> expected = {{".hidden.xml", EntryKind::kFile},
                                               {"A", EntryKind::kFolder},
                                               {"b.xml", EntryKind::kFile},
                                               {"c", EntryKind::kFolder}};
    const OpenFolder top(temp.folder() + "top");
    // path() ends with a separator even when the folder was given without one, so a name can be
    // appended to it directly.
    EXPECT_EQ(top.path(), temp.folder() + nativePath("top/"));
    EXPECT_EQ(top.entries(), expected);
    EXPECT_EQ(OpenFolder(temp.folder() + nativePath("top/")).entries(), expected);
    // Opened from its parent, the folder gives the same listing as by full path, with or without
    // an ending separator.
    EXPECT_EQ(OpenFolder(OpenFolder(temp.folder()), "top").entries(), expected);
}

TEST(OpenFolder, IsNotOpenWhereNoFolderIs) {
    TempDir temp;
    temp.writeFile("file", "");
    // The third is opened from a parent that is itself not open, which must give a closed folder
    // and not fail.
    for (const OpenFolder& folder :
         {OpenFolder(temp.folder() + "missing"), OpenFolder(temp.folder() + "file"),
          OpenFolder(OpenFolder(temp.folder() + "missing"), "x")}) {
        EXPECT_FALSE(folder.isOpen()) << folder.path();
        EXPECT_EQ(folder.entries(), std::vector<FolderEntry>{});
        EXPECT_FALSE(folder.subFolder("x").isOpen());
        // A file of this name does exist in the folder above, so a lookup that fell back to the
        // parent would be noticed.
        EXPECT_EQ(folder.findFile("file"), std::nullopt);
        EXPECT_EQ(folder.fileModified("file"), std::nullopt);
    }
}

TEST(OpenFolder, OpensAPathOfSeveralFoldersAsWritten) {
    TempDir temp;
    temp.writeFile("a/b/c/prefs.xml", "");
    // Several folders in one path are opened in a single step, without an object for each.
    const OpenFolder folder(OpenFolder(temp.folder()), nativePath("a/b/c"));
    EXPECT_TRUE(folder.isOpen());
    EXPECT_EQ(folder.path(), temp.folder() + nativePath("a/b/c/"));
    EXPECT_EQ(folder.findFile("prefs.xml"), "prefs.xml");
}

TEST(OpenFolder, FileModifiedIsTheStampsTimeForAFileAndNothingForAFolder) {
    TempDir temp;
    const std::string file = temp.writeFile("Prefs/prefs.xml", "").string();
    // Three hours back, so that the current time cannot pass for the file's own.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(3));
    const OpenFolder root(temp.folder());
    // The same value as in the file's stamp, so times from the two sources can be compared. The
    // name may also lead through a subfolder.
    EXPECT_EQ(root.fileModified(nativePath("Prefs/prefs.xml")), fileStamp(file).modified);
    EXPECT_EQ(root.fileModified("Prefs"), std::nullopt);
    EXPECT_EQ(root.fileModified("missing"), std::nullopt);
}

#ifndef _WIN32
TEST(OpenFolder, FindsNamesIgnoringCaseTheExactOneFirstThenInListingOrder) {
    TempDir temp;
    for (const char* folder :
         {"top/Funcom", "top/funcom", "top/FUNCOM", "top/appdata/x", "top/APPDATA", "top/Local"}) {
        temp.makeFolder(folder);
    }
    temp.writeFile("top/local", "");
    temp.writeFile("top/Prefs.xml", "");
    temp.writeFile("top/PREFS.XML", "");
    temp.makeFolder("top/prefs.xml");
    const OpenFolder top(temp.folder() + "top");
    EXPECT_EQ(top.subFolder("Funcom").path(), temp.folder() + "top/Funcom/");
    // None of the three is spelled this way, so the first in listing order wins: they are equal
    // ignoring case, and by bytes "FUNCOM" comes before "Funcom" and "funcom", as U is less than
    // u.
    EXPECT_EQ(top.subFolder("funCOM").path(), temp.folder() + "top/FUNCOM/");
    EXPECT_EQ(top.subFolder("AppData").path(), temp.folder() + "top/APPDATA/");
    EXPECT_EQ(top.subFolder("LOCAL").path(), temp.folder() + "top/Local/");
    EXPECT_FALSE(top.subFolder("Roaming").isOpen());
    // A folder of the name is no file.
    EXPECT_EQ(top.findFile("prefs.xml"), "PREFS.XML");
    EXPECT_EQ(top.findFile("Prefs.xml"), "Prefs.xml");
    // Gives one folder for each name asked for, in the order asked, with a closed one for "none",
    // so results can be matched to names by position.
    const std::vector<OpenFolder> both = top.subFolders({"appData", "local", "none"});
    ASSERT_EQ(both.size(), 3u);
    EXPECT_EQ(both[0].path(), temp.folder() + "top/APPDATA/");
    EXPECT_EQ(both[1].path(), temp.folder() + "top/Local/");
    EXPECT_FALSE(both[2].isOpen());
}

TEST(OpenFolder, FollowsLinksAndLeavesOutSystemEntriesAndBrokenLinks) {
    TempDir temp;
    temp.writeFile("elsewhere/real.xml", "");
    temp.makeFolder("top");
    // The targets are relative to top, the folder that holds the links.
    fs::create_symlink("../elsewhere/real.xml", temp.path() / "top/file-link");
    fs::create_directory_symlink("../elsewhere", temp.path() / "top/folder-link");
    fs::create_symlink("missing", temp.path() / "top/broken");
    // A named pipe exists but is neither a file nor a folder, so it must be missing from the
    // entries and from each lookup below.
    ASSERT_EQ(::mkfifo((temp.path() / "top/fifo").c_str(), 0644), 0);
    const OpenFolder top(temp.folder() + "top");
    // Each link appears under its own name with the kind of its target; the pipe and the broken
    // link are left out.
    EXPECT_EQ(top.entries(), (std::vector<FolderEntry>{{"file-link", EntryKind::kFile},
                                                       {"folder-link", EntryKind::kFolder}}));
    EXPECT_EQ(top.fileModified("fifo"), std::nullopt);
    EXPECT_EQ(top.fileModified("broken"), std::nullopt);
    EXPECT_EQ(top.findFile("FIFO"), std::nullopt);
    // A link's name is matched ignoring case like any other.
    EXPECT_TRUE(top.subFolder("FOLDER-LINK").isOpen());
    EXPECT_EQ(top.subFolder("folder-link").entries(),
              (std::vector<FolderEntry>{{"real.xml", EntryKind::kFile}}));
}
#endif

}  // namespace
}  // namespace quorvane::common
