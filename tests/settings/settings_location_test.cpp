#include "settings/settings_location.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "settings/settings.h"
#include "tests/support/temp_dir.h"

namespace quorvane::settings {
namespace {

using testing::TempDir;

enum class Beside { NoFile, File };
enum class Exe { Writable, ReadOnly };
enum class User { NoFolder, EmptyFolder, File };
enum class Uses { ExeFolder, UserFolder };

struct LocationCase {
    Beside beside;
    Exe exe;
    User user;
    Uses uses;
};

void PrintTo(const LocationCase& c, std::ostream* out) {
    *out << (c.beside == Beside::File ? "file beside the executable" : "no file beside it")
         << (c.exe == Exe::Writable ? ", folder writable" : ", folder read-only")
         << (c.user == User::NoFolder      ? ", no per-user folder"
             : c.user == User::EmptyFolder ? ", empty per-user folder"
                                           : ", per-user file")
         << (c.uses == Uses::ExeFolder ? " -> executable's folder" : " -> per-user folder");
}

class SettingsFolderTest : public ::testing::TestWithParam<LocationCase> {};

TEST_P(SettingsFolderTest, KeepsAFileBesideTheExecutableAndOtherwiseMovesOnlyWhereItMustWrite) {
    const LocationCase& c = GetParam();
#ifdef _WIN32
    if (c.exe == Exe::ReadOnly) {
        GTEST_SKIP() << "Windows ignores the read-only attribute of folders";
    }
#endif
    TempDir temp;
    const auto exe = temp.makeFolder("bin");
    const std::string userFolder = (temp.path() / "config" / "Quorvane").string();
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
        std::filesystem::permissions(exe, std::filesystem::perms(0555));
    }
    // As /usr/bin is for a user: the permissions decide, root's override set aside.
    const testing::WithoutFileOverrides asUser;
    EXPECT_EQ(settingsFolder(exe.string(), userFolder),
              c.uses == Uses::ExeFolder ? exe.string() : userFolder);
}

// Every combination of: a settings file beside the executable, that folder writable, and the
// per-user folder with or without a settings file.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsFolderTest,
    ::testing::Values(
        LocationCase{Beside::File, Exe::Writable, User::NoFolder, Uses::ExeFolder},
        LocationCase{Beside::File, Exe::Writable, User::EmptyFolder, Uses::ExeFolder},
        LocationCase{Beside::File, Exe::Writable, User::File, Uses::ExeFolder},
        LocationCase{Beside::File, Exe::ReadOnly, User::NoFolder, Uses::ExeFolder},
        LocationCase{Beside::File, Exe::ReadOnly, User::EmptyFolder, Uses::ExeFolder},
        LocationCase{Beside::File, Exe::ReadOnly, User::File, Uses::ExeFolder},
        LocationCase{Beside::NoFile, Exe::Writable, User::NoFolder, Uses::ExeFolder},
        LocationCase{Beside::NoFile, Exe::Writable, User::EmptyFolder, Uses::ExeFolder},
        LocationCase{Beside::NoFile, Exe::Writable, User::File, Uses::UserFolder},
        LocationCase{Beside::NoFile, Exe::ReadOnly, User::NoFolder, Uses::UserFolder},
        LocationCase{Beside::NoFile, Exe::ReadOnly, User::EmptyFolder, Uses::UserFolder},
        LocationCase{Beside::NoFile, Exe::ReadOnly, User::File, Uses::UserFolder}));

TEST(SettingsFolder, StaysBesideTheExecutableWhenThereIsNoPerUserFolder) {
    TempDir temp;
    EXPECT_EQ(settingsFolder(temp.folder(), ""), temp.folder());
}

TEST(SettingsFolder, TakesOnlyTheFileNameTheSettingsAreOpenedBy) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows' file system ignores letter case by itself";
#endif
    TempDir temp;
    const auto exe = temp.makeFolder("bin");
    temp.writeFile("bin/quorvanecfg.ini", "");
    temp.writeFile("config/Quorvane/QuorvaneCfg.ini", "");
    const std::string userFolder = (temp.path() / "config" / "Quorvane").string();
    EXPECT_EQ(settingsFolder(exe.string(), userFolder), userFolder);
}

struct EnvironmentCase {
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
    const auto lookup = [&c](const char* name) -> const char* {
        const auto found = c.variables.find(name);
        return found == c.variables.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(userSettingsFolder(lookup), c.expected);
}

#ifdef _WIN32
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
