/*
 * Checks which folder the settings file belongs in. settingsFolder picks the executable's folder
 * or a per-user one from the install folder and from what lies on disk, and userSettingsFolder
 * derives the per-user folder from environment variables. For the first, each test builds a small
 * folder tree and passes its paths; for the second, a map stands in for the environment, so the
 * real one is neither read nor changed. An empty string means that there is no such folder, both
 * as an argument and as a result.
 */
#include "settings/settings_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "settings/settings.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace quorvane::settings {
namespace {

using testing::TempDir;

// Two-valued enums rather than bools, so that a table row can be read without counting its
// arguments.
enum class Copy { Portable, Installed };
enum class Beside { NoFile, File };
enum class Exe { Writable, ReadOnly };
enum class User { NoFolder, EmptyFolder, File };
enum class Uses { ExeFolder, UserFolder };

struct LocationCase {
    Copy copy;
    Beside beside;
    Exe exe;
    User user;
    Uses uses;
};

// googletest finds this through the namespace of LocationCase and prints it when a case fails;
// without it the message would show only raw bytes.
void PrintTo(const LocationCase& c, std::ostream* out) {
    *out << (c.copy == Copy::Installed ? "installed, " : "portable, ")
         << (c.beside == Beside::File ? "file beside the executable" : "no file beside it")
         << (c.exe == Exe::Writable ? ", folder writable" : ", folder read-only")
         << (c.user == User::NoFolder      ? ", no per-user folder"
             : c.user == User::EmptyFolder ? ", empty per-user folder"
                                           : ", per-user file")
         << (c.uses == Uses::ExeFolder ? " -> executable's folder" : " -> per-user folder");
}

class SettingsFolderTest : public ::testing::TestWithParam<LocationCase> {};

// The rule behind the table: an installed copy takes the per-user folder whatever else is there. A
// portable copy stays with a file beside it, even in a read-only folder. Without that file it
// moves when its folder is read-only or when the per-user folder already holds a settings file; an
// empty per-user folder does not draw it away from a writable one.
TEST_P(SettingsFolderTest,
       InstalledCopyUsesThePerUserFolderAndAPortableOneMovesThereOnlyWhereItMustWrite) {
    const LocationCase& c = GetParam();
#ifdef _WIN32
    if (c.exe == Exe::ReadOnly) {
        GTEST_SKIP() << "Windows ignores the read-only attribute of folders";
    }
#endif
    TempDir temp;
    const auto exe = temp.makeFolder("bin");
    // Only a name so far. The folder is made further down if the case asks for it, and
    // settingsFolder must return it even when it does not exist yet.
    const std::string userFolder = (temp.path() / "config" / "Quorvane").string();
    // The folder this build installs to, as the executable's folder is or is not.
    const std::string installFolder =
        c.copy == Copy::Installed ? exe.string() : temp.makeFolder("installed").string();
    if (c.beside == Beside::File) {
        temp.writeFile("bin/QuorvaneCfg.ini", "[ProgrammIntern]\r\nFirstrun=0\r\n");
    }
    if (c.user != User::NoFolder) {
        temp.makeFolder("config/Quorvane");
    }
    if (c.user == User::File) {
        temp.writeFile("config/Quorvane/QuorvaneCfg.ini", "[ProgrammIntern]\r\nFirstrun=0\r\n");
    }

    if (c.exe == Exe::ReadOnly) {
        // Comes after the file in bin has been written, which this would prevent. 0555 still
        // allows listing the folder and opening what is in it.
        std::filesystem::permissions(exe, std::filesystem::perms(0555));
    }
    // As /usr/bin is for a user: the permissions decide, root's override set aside.
    const testing::WithoutFileOverrides asUser;
    EXPECT_EQ(settingsFolder(exe.string(), installFolder, userFolder),
              c.uses == Uses::ExeFolder ? exe.string() : userFolder);
}

// A portable copy: every combination of a settings file beside the executable, that folder
// writable, and the per-user folder with or without a settings file. An installed one: a file
// beside it (root's, from a run that could write there) and a folder it may write do not count.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsFolderTest,
    ::testing::Values(
        LocationCase{Copy::Portable, Beside::File, Exe::Writable, User::NoFolder, Uses::ExeFolder},
        LocationCase{Copy::Portable, Beside::File, Exe::Writable, User::EmptyFolder,
                     Uses::ExeFolder},
        LocationCase{Copy::Portable, Beside::File, Exe::Writable, User::File, Uses::ExeFolder},
        LocationCase{Copy::Portable, Beside::File, Exe::ReadOnly, User::NoFolder, Uses::ExeFolder},
        LocationCase{Copy::Portable, Beside::File, Exe::ReadOnly, User::EmptyFolder,
                     Uses::ExeFolder},
        LocationCase{Copy::Portable, Beside::File, Exe::ReadOnly, User::File, Uses::ExeFolder},
        LocationCase{Copy::Portable, Beside::NoFile, Exe::Writable, User::NoFolder,
                     Uses::ExeFolder},
        LocationCase{Copy::Portable, Beside::NoFile, Exe::Writable, User::EmptyFolder,
                     Uses::ExeFolder},
        LocationCase{Copy::Portable, Beside::NoFile, Exe::Writable, User::File, Uses::UserFolder},
        LocationCase{Copy::Portable, Beside::NoFile, Exe::ReadOnly, User::NoFolder,
                     Uses::UserFolder},
        LocationCase{Copy::Portable, Beside::NoFile, Exe::ReadOnly, User::EmptyFolder,
                     Uses::UserFolder},
        LocationCase{Copy::Portable, Beside::NoFile, Exe::ReadOnly, User::File, Uses::UserFolder},
        LocationCase{Copy::Installed, Beside::File, Exe::Writable, User::NoFolder,
                     Uses::UserFolder},
        LocationCase{Copy::Installed, Beside::File, Exe::Writable, User::File, Uses::UserFolder},
        LocationCase{Copy::Installed, Beside::File, Exe::ReadOnly, User::EmptyFolder,
                     Uses::UserFolder},
        LocationCase{Copy::Installed, Beside::NoFile, Exe::Writable, User::NoFolder,
                     Uses::UserFolder},
        LocationCase{Copy::Installed, Beside::NoFile, Exe::ReadOnly, User::NoFolder,
                     Uses::UserFolder}));

TEST(SettingsFolder, StaysBesideTheExecutableWhenThereIsNoPerUserFolder) {
    TempDir temp;
    EXPECT_EQ(settingsFolder(temp.folder(), "", ""), temp.folder());
    // Even an executable that lies in the install folder, and so counts as installed, stays there
    // when it has nowhere else to go.
    EXPECT_EQ(settingsFolder(temp.folder(), temp.folder(), ""), temp.folder());
}

TEST(SettingsFolder, TakesOnlyTheFileNameTheSettingsAreOpenedBy) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows' file system ignores letter case by itself";
#endif
    TempDir temp;
    const auto exe = temp.makeFolder("bin");
    // Spelled in lower case, so on a file system that tells case apart the settings would not be
    // opened from it. The per-user file then decides; had this one counted, the result would be
    // exe.
    temp.writeFile("bin/quorvanecfg.ini", "");
    temp.writeFile("config/Quorvane/QuorvaneCfg.ini", "");
    const std::string userFolder = (temp.path() / "config" / "Quorvane").string();
    EXPECT_EQ(settingsFolder(exe.string(), "", userFolder), userFolder);
}

enum class Names { SameFolder, OtherFolder };

// The expected outcome is given as whether both names mean the same folder, which the test
// translates into the folder settingsFolder has to return.
struct InstallFolderCase {
    const char* name;
    // The install folder as written, relative to the temporary folder; the executable lies in
    // "Programs/Quorvane".
    const char* installFolder;
    Names names;
};

class InstallFolderTest : public ::testing::TestWithParam<InstallFolderCase> {};

TEST_P(InstallFolderTest, CountsAsInstalledWhereverTheInstallFolderNamesTheExecutablesFolder) {
    const InstallFolderCase& c = GetParam();
    TempDir temp;
    const auto exe = temp.makeFolder("Programs/Quorvane");
    // This folder and the next begin, as text, with the executable's folder, so a comparison by
    // prefix would wrongly count them as installed.
    temp.makeFolder("Programs/Quorvane/sub");
    temp.makeFolder("Programs/Quorvane2");
#ifndef _WIN32
    // Left out on Windows, where creating a symbolic link takes a right that ordinary users often
    // lack.
    std::filesystem::create_directory_symlink(exe, temp.path() / "link");
#endif
    const std::string userFolder = (temp.path() / "config" / "Quorvane").string();
    // An empty install folder has to stay empty; with the prefix added it would name the temporary
    // folder, which is a different case.
    const std::string installFolder = std::string(c.installFolder).empty()
                                          ? ""
                                          : temp.folder() + testing::nativePath(c.installFolder);
    // No settings file exists and bin's counterpart here is writable, so a portable copy stays
    // where it is. The answer therefore depends only on whether the copy was recognised as
    // installed.
    EXPECT_EQ(settingsFolder(exe.string(), installFolder, userFolder),
              c.names == Names::SameFolder ? userFolder : exe.string());
}

// Folders are compared by what they lead to, not by spelling: a trailing separator, a way through
// `..` and a link all match. Letter case matters only where the file system tells it apart, hence
// one row with opposite results per platform. A folder that does not exist matches nothing.
const InstallFolderCase kInstallFolderCases[] = {
    {"AsWritten", "Programs/Quorvane", Names::SameFolder},
    {"WithASeparatorAtTheEnd", "Programs/Quorvane/", Names::SameFolder},
    {"ThroughDotDot", "Programs/Quorvane2/../Quorvane", Names::SameFolder},
#ifdef _WIN32
    {"InOtherLetterCase", "pROGRAMS/quorvane", Names::SameFolder},
#else
    {"ThroughALink", "link", Names::SameFolder},
    {"InOtherLetterCase", "pROGRAMS/quorvane", Names::OtherFolder},
#endif
    {"ASiblingOfALongerName", "Programs/Quorvane2", Names::OtherFolder},
    {"ASubfolder", "Programs/Quorvane/sub", Names::OtherFolder},
    {"TheParent", "Programs", Names::OtherFolder},
    {"AFolderThatIsNotThere", "Programs/Missing", Names::OtherFolder},
    {"None", "", Names::OtherFolder},
};

INSTANTIATE_TEST_SUITE_P(Table, InstallFolderTest, ::testing::ValuesIn(kInstallFolderCases),
                         testing::CaseName());

struct EnvironmentCase {
    // A variable left out of the map is unset; one mapped to "" is set but empty. The tables cover
    // both.
    std::map<std::string, std::string> variables;
    std::string expected;
};

void PrintTo(const EnvironmentCase& c, std::ostream* out) {
    for (const auto& [name, value] : c.variables) {
        *out << name << "=\"" << value << "\" ";
    }
    *out << "-> \"" << c.expected << "\"";
}

class UserSettingsFolderTest : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(UserSettingsFolderTest, FollowsTheUsersConfigFolder) {
    const EnvironmentCase& c = GetParam();
    // Answers as getenv does, with null for an unset variable. The pointer stays valid because it
    // points into the test parameter, which outlives the call.
    const auto lookup = [&c](const char* name) -> const char* {
        const auto found = c.variables.find(name);
        return found == c.variables.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(userSettingsFolder(lookup), c.expected);
}

#ifdef _WIN32
// A backslash at the end of APPDATA is not doubled, and XDG_CONFIG_HOME has no say on Windows even
// when it is set.
INSTANTIATE_TEST_SUITE_P(
    Table, UserSettingsFolderTest,
    ::testing::Values(EnvironmentCase{{{"APPDATA", R"(C:\Users\Ann\AppData\Roaming)"}},
                                      R"(C:\Users\Ann\AppData\Roaming\Quorvane)"},
                      EnvironmentCase{{{"APPDATA", R"(C:\Users\Ann\AppData\Roaming\)"}},
                                      R"(C:\Users\Ann\AppData\Roaming\Quorvane)"},
                      EnvironmentCase{
                          {{"APPDATA", R"(C:\Roaming)"}, {"XDG_CONFIG_HOME", R"(D:\config)"}},
                          R"(C:\Roaming\Quorvane)"},
                      EnvironmentCase{{{"APPDATA", ""}}, ""}, EnvironmentCase{{}, ""}));
#else
// An absolute XDG_CONFIG_HOME wins; otherwise .config below HOME is used. Empty counts as unset
// for both, so `XDG_CONFIG_HOME=""` with HOME at /home/ann gives /home/ann/.config/Quorvane. With
// neither usable the result is empty, on which settingsFolder stays beside the executable.
INSTANTIATE_TEST_SUITE_P(
    Table, UserSettingsFolderTest,
    ::testing::Values(
        EnvironmentCase{{{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/ann"}}, "/cfg/Quorvane"},
        EnvironmentCase{{{"XDG_CONFIG_HOME", "/cfg/"}, {"HOME", "/home/ann"}}, "/cfg/Quorvane"},
        EnvironmentCase{{{"XDG_CONFIG_HOME", "/cfg"}}, "/cfg/Quorvane"},
        EnvironmentCase{{{"HOME", "/home/ann"}}, "/home/ann/.config/Quorvane"},
        EnvironmentCase{{{"HOME", "/home/ann/"}}, "/home/ann/.config/Quorvane"},
        EnvironmentCase{{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/ann"}},
                        "/home/ann/.config/Quorvane"},
        // A relative path is no valid value and is ignored.
        EnvironmentCase{{{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/ann"}},
                        "/home/ann/.config/Quorvane"},
        EnvironmentCase{{{"XDG_CONFIG_HOME", ""}}, ""}, EnvironmentCase{{{"HOME", ""}}, ""},
        EnvironmentCase{{}, ""}));
#endif

}  // namespace
}  // namespace quorvane::settings
