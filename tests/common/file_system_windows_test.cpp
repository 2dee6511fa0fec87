// What only Windows has: file attributes, names in the ANSI code page, and sharing an open file.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "tests/support/temp_dir.h"

namespace quorvane::common {
namespace {

using testing::nativePath;
using testing::TempDir;

// The call replaces the whole attribute set of a file or folder, so flags meant to hold together
// must be combined in one call. A failed ASSERT leaves just this helper: the test is marked
// failed, but its next line still runs.
void setAttributes(const TempDir& temp, const char* relative, DWORD attributes) {
    const std::string path = temp.folder() + nativePath(relative);
    ASSERT_NE(::SetFileAttributesA(path.c_str(), attributes), 0) << path;
}

// Gives the collected paths without the temporary folder in front, so that a test can compare them
// with a literal list. Order and separators stay as collectMatchingFiles delivered them. The cut
// goes by length alone, which relies on the paths starting with temp.folder() as it was passed in.
std::vector<std::string> collect(const TempDir& temp, const char* pattern) {
    std::vector<std::string> list;
    collectMatchingFiles(temp.folder(), pattern, list);
    for (std::string& path : list) {
        path.erase(0, temp.folder().size());
    }
    return list;
}

TEST(WindowsAttributes, DecideWhichFilesCountAndWhichFoldersAreEntered) {
    TempDir temp;
    for (const char* file : {"prefs.xml", "archived/prefs.xml", "hidden/prefs.xml",
                             "system/prefs.xml", "readonly/prefs.xml", "shown/prefs.xml"}) {
        temp.writeFile(file, "");
    }
    // The hidden attribute has a different effect on files and folders: a hidden prefs.xml is
    // still expected in the list, while the one inside the hidden folder is not. The system
    // attribute rules out both the file in "shown" and the folder "system".
    setAttributes(temp, "prefs.xml", FILE_ATTRIBUTE_HIDDEN);
    setAttributes(temp, "archived/prefs.xml", FILE_ATTRIBUTE_ARCHIVE);
    setAttributes(temp, "readonly/prefs.xml", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    setAttributes(temp, "shown/prefs.xml", FILE_ATTRIBUTE_SYSTEM);
    setAttributes(temp, "hidden", FILE_ATTRIBUTE_HIDDEN);
    setAttributes(temp, "system", FILE_ATTRIBUTE_SYSTEM);

    // The file lying directly in the temporary folder comes first, then those of the entered
    // subfolders in listing order. Archive, read-only and hidden on a file do not keep it out.
    EXPECT_EQ(
        collect(temp, "prefs.xml"),
        (std::vector<std::string>{"prefs.xml", "archived\\prefs.xml", "readonly\\prefs.xml"}));
}

TEST(WindowsNames, AreTheBytesOfTheAnsiCodePageAndOpenAsSuch) {
    TempDir temp;
    // Both names hold a letter outside ASCII, whose byte depends on the ANSI code page. They are
    // created through the wide functions, so what is on disk does not depend on the conversion
    // under test.
    const std::wstring folder = L"\u00C4rger";
    const std::wstring file = L"Zo\u00EB.xml";
    ASSERT_NE(::CreateDirectoryW((temp.path() / folder).c_str(), nullptr), 0);
    const HANDLE created = ::CreateFileW((temp.path() / folder / file).c_str(), GENERIC_WRITE, 0,
                                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    ::CloseHandle(created);

    std::string expected;
    // In code page 1252 the two letters are the bytes C4 and EB, so the expected name can be
    // written out without asking the system to convert it. Each escape ends where a character
    // follows that is no hexadecimal digit, here "r" and ".".
    if (::GetACP() == 1252) {
        expected = "\xC4rger\\Zo\xEB.xml";
    } else {
        char ansi[MAX_PATH] = {};
        const std::wstring relative = folder + L"\\" + file;
        // The length -1 makes the conversion include the terminating null, so ansi can be assigned
        // as a C string. A result of 0 means that the conversion failed.
        ASSERT_GT(::WideCharToMultiByte(CP_ACP, 0, relative.c_str(), -1, ansi, sizeof ansi, nullptr,
                                        nullptr),
                  0);
        expected = ansi;
    }
    EXPECT_EQ(collect(temp, "*.xml"), std::vector<std::string>{expected});
    EXPECT_TRUE(fileExists(temp.folder() + expected));
    // The part before the first backslash is the folder, so its name is tried on its own as well
    // as within the file's path.
    EXPECT_TRUE(folderExists(temp.folder() + expected.substr(0, expected.find('\\'))));
}

TEST(WindowsNames, PassThroughToTheFileSystemWhichIgnoresCase) {
    TempDir temp;
    temp.writeFile("Prefs/Account/prefs.xml", "");
    // Written in a different case from what is on disk. resolvePath must hand it back unchanged,
    // since the file system itself finds the file and the folder.
    const std::string written = temp.folder() + "PREFS\\account\\PREFS.XML";
    EXPECT_EQ(resolvePath(written), written);
    EXPECT_TRUE(fileExists(written));
    EXPECT_TRUE(folderExists(temp.folder() + "prefs\\ACCOUNT"));

    std::vector<std::string> list;
    collectMatchingFiles(temp.folder() + "pREFS\\", "PREFS.xml", list);
    // The folder part of the pattern stays as the caller wrote it, "pREFS\", while what lies below
    // it takes its spelling from the disk: "Account\prefs.xml".
    EXPECT_EQ(list, std::vector<std::string>{temp.folder() + "pREFS\\Account\\prefs.xml"});
}

// A chain of folders that reaches past MAX_PATH, with a prefs.xml in each, made and removed
// through the wide functions' "\\?\" form, which has no such limit.
class ChainPastMaxPath : public ::testing::Test {
  protected:
    // Each step adds 41 characters, 40 letters and a backslash, until the path has at least 520,
    // twice MAX_PATH. From a temporary folder of 60 characters the chain grows to 101, 142, 183,
    // 224, 265 and so on, so it crosses the limit of 260 on the way.
    ChainPastMaxPath() {
        std::string folder = temp.folder();
        while (folder.size() < 2 * MAX_PATH) {
            folder += std::string(40, 'n') + "\\";
            ::CreateDirectoryW(longForm(folder).c_str(), nullptr);
            chain_.push_back(folder);
            const HANDLE file =
                ::CreateFileW(longForm(folder + "prefs.xml").c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            ::CloseHandle(file);
        }
    }
    ~ChainPastMaxPath() override {
        // Goes from the deepest folder up, because RemoveDirectoryW removes only empty folders.
        // This body runs before the member temp is destroyed, so the chain is taken down while the
        // folder around it still stands.
        for (auto folder = chain_.rbegin(); folder != chain_.rend(); ++folder) {
            ::DeleteFileW(longForm(*folder + "prefs.xml").c_str());
            ::RemoveDirectoryW(longForm(*folder).c_str());
        }
    }

    // Widens byte by byte, which gives the right name only for ASCII paths. Windows takes a path
    // in this form as it stands, so it must be absolute and use backslashes.
    static std::wstring longForm(const std::string& path) {
        return L"\\\\?\\" + std::wstring(path.begin(), path.end());
    }

    TempDir temp;
    std::vector<std::string> chain_;
};

TEST_F(ChainPastMaxPath, LeavesOutFilesWhosePathsTheSystemCannotOpen) {
    std::vector<std::string> within;
    for (const std::string& folder : chain_) {
        // MAX_PATH counts the terminating null, so the longest path that still opens has 259
        // characters.
        if ((folder + "prefs.xml").size() < MAX_PATH) {
            within.push_back(folder + "prefs.xml");
        }
    }
    // Makes sure that the limit is met some way down the chain and not at its first folder. Two
    // files fit when the temporary folder's path has at most 168 characters: 168 + 82 + 9 is 259.
    ASSERT_GE(within.size(), 2u);

    std::vector<std::string> list;
    collectMatchingFiles(temp.folder(), "prefs.xml", list);
    EXPECT_EQ(list, within);
    for (const std::string& path : list) {
        EXPECT_TRUE(fileExists(path)) << path;
    }
}

TEST(OpenToRead, LetsAnotherProgramAppendRenameAndDeleteTheFileWhileItIsOpen) {
    TempDir temp;
    const std::string path = temp.writeFile("Playershoplog.html", "1 a\r\n").string();
    // The pointer closes the file at the end of the test. Being declared after temp, it is
    // destroyed first, so the file is closed before the temporary folder goes.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> read(openToRead(path).file, &std::fclose);
    ASSERT_NE(read, nullptr);

    {
        // Windows checks each opener's access against the share mode of the other. Appending
        // therefore needs a reader that shares writing, and sharing nothing but reading needs a
        // reader that asked for no more than that. The block ends this second use before the
        // rename.
        const testing::HeldFile game(path, FILE_APPEND_DATA, FILE_SHARE_READ);
        ASSERT_TRUE(game.ok()) << ::GetLastError();
        EXPECT_TRUE(game.append("2 b\r\n"));
    }
    const std::string renamed = temp.folder() + "Playershoplog.old";
    // Renaming and deleting a file that is open elsewhere both need that handle to share deletion.
    EXPECT_NE(::MoveFileA(path.c_str(), renamed.c_str()), 0) << ::GetLastError();
    EXPECT_NE(::DeleteFileA(renamed.c_str()), 0) << ::GetLastError();

    char bytes[16] = {};
    // The handle still reads after the deletion, and it sees the line appended after it was
    // opened. The two lines have 5 bytes each with "\r\n" kept, 10 in all, and the zeroed buffer
    // of 16 leaves a terminator behind them.
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, read.get()), 10u);
    EXPECT_EQ(std::string(bytes), "1 a\r\n2 b\r\n");
}

}  // namespace
}  // namespace quorvane::common
