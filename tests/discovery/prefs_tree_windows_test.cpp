// What only Windows has: the user's known folders and the VirtualStore of old programs.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <system_error>

#include "common/file_system.h"
#include "common/user_folders.h"
#include "discovery/prefs_tree.h"
#include "tests/discovery/prefs_layout.h"
#include "tests/support/temp_dir.h"

namespace quorvane::discovery {
namespace {

using common::UserFolders;
using testing::below;
using testing::installationTree;
using testing::makeLayout;
using testing::TempDir;

namespace fs = std::filesystem;

TEST(WindowsVirtualStore, HoldsTheTreeOfAnOldClientBelowARedirectedFolder) {
    TempDir temp;
    const std::string game = "Program Files (x86)/Funcom/Anarchy Online/";
    // The store mirrors the game folder's path below its drive.
    const std::string store =
        "Local/VirtualStore/" + below(temp, game).substr(3) + std::string("Prefs/");
    makeLayout(temp,
               {{game + "Prefs/Acc/Char1/prefs.xml", 30}, {store + "Acc/Char1/prefs.xml", 1}});
    const UserFolders folders{
        .localAppData = below(temp, "Local/"),
        .redirectedFolders = {below(temp, "Program Files/"), below(temp, "Program Files (x86)/")}};
    EXPECT_EQ(choosePrefsTree(below(temp, game), folders).tree.folder, below(temp, store));

    // Nor is a store looked at for a game folder Windows does not redirect.
    const UserFolders unredirected{.localAppData = below(temp, "Local/"),
                                   .redirectedFolders = {below(temp, "Program Files/")}};
    EXPECT_EQ(choosePrefsTree(below(temp, game), unredirected).tree,
              common::prefsTreeOf(below(temp, game)));
}

// Sets an environment variable while it lives.
class ScopedVariable {
  public:
    ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name) {
        wchar_t old[32768];
        const DWORD size = ::GetEnvironmentVariableW(name, old, 32768);
        if (size > 0 && size < 32768) {
            old_ = std::wstring(old, size);
        }
        ::SetEnvironmentVariableW(name, value);
    }
    ~ScopedVariable() { ::SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

TEST(WindowsUserFolders, ComeFromTheKnownFolderApiBeforeTheEnvironment) {
    TempDir temp;
    const ScopedVariable elsewhere(L"LOCALAPPDATA", temp.path().c_str());
    const UserFolders folders = common::currentUserFolders();
    ASSERT_FALSE(folders.localAppData.empty());
    EXPECT_EQ(folders.localAppData.back(), '\\');
    EXPECT_TRUE(common::folderExists(folders.localAppData));
    EXPECT_FALSE(common::equalsIgnoreCase(folders.localAppData, temp.folder()));

    char windows[MAX_PATH] = {};
    ASSERT_GT(::GetWindowsDirectoryA(windows, MAX_PATH), 0u);
    const std::string windowsFolder = common::joinPath(windows, "");
    EXPECT_TRUE(std::any_of(
        folders.redirectedFolders.begin(), folders.redirectedFolders.end(),
        [&](const std::string& folder) { return common::equalsIgnoreCase(folder, windowsFolder); }))
        << windowsFolder;
}

// An installation of its own below the user's real local application data, removed with the
// folders it needed when it goes.
class OwnInstallation {
  public:
    explicit OwnInstallation(const std::string& localAppData) {
        std::random_device device;
        char id[16];
        std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(device()));
        const fs::path local(localAppData);
        for (const fs::path& folder : {local / "Funcom", local / "Funcom" / "Anarchy Online",
                                       local / "Funcom" / "Anarchy Online" / id}) {
            if (!fs::exists(folder)) {
                created_ = folder;
                break;
            }
        }
        tree_ = testing::nativePath(installationTree(localAppData, id));
    }
    ~OwnInstallation() {
        std::error_code error;
        if (!created_.empty()) {
            fs::remove_all(created_, error);
        }
    }
    OwnInstallation(const OwnInstallation&) = delete;
    OwnInstallation& operator=(const OwnInstallation&) = delete;

    // Its tree; empty when its id was taken.
    std::string tree() const { return created_.empty() ? std::string() : tree_; }

  private:
    fs::path created_;
    std::string tree_;
};

TEST(WindowsPrefsTree, FindsAnInstallationInTheUsersLocalAppData) {
    const UserFolders folders = common::currentUserFolders();
    const OwnInstallation installation(folders.localAppData);
    ASSERT_FALSE(installation.tree().empty());
    const std::string tree = installation.tree();
    const fs::path prefsFile = fs::path(tree) / "Acc" / "Char1" / "Prefs.xml";
    fs::create_directories(prefsFile.parent_path());
    std::ofstream(prefsFile) << "<Archive/>";
    ASSERT_TRUE(fs::is_regular_file(prefsFile));
    // Played two hours ago: a window test that runs meanwhile, whose characters are new, never
    // takes this installation for the one played last.
    fs::last_write_time(prefsFile, fs::file_time_type::clock::now() - std::chrono::hours(2));

    TempDir temp;
    makeLayout(temp, {{"ao/Prefs/Acc/Char9/prefs.xml", 180}});
    EXPECT_EQ(choosePrefsTree(below(temp, "ao/"), folders).tree.folder, tree);
}

}  // namespace
}  // namespace quorvane::discovery
