// Today's client on Windows, in the user's real folders: an installation in the local
// application data, and an old client's characters in the VirtualStore. Each test makes a folder
// of its own there, which any other test's choice of the Prefs tree would see: the program runs
// alone (RUN_SERIAL).
#include <QListWidget>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "common/user_folders.h"
#include "tests/app/window_fixture.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

// Eight hexadecimal digits of chance, as an installation id is.
std::string randomId() {
    std::random_device device;
    char id[16];
    std::snprintf(id, sizeof id, "%08x", static_cast<unsigned>(device()));
    return id;
}

// The folder below parent, made with the folders it needs; the first of those that was not
// there before goes with everything in it when this goes.
class OwnFolder {
  public:
    OwnFolder(const fs::path& parent, const fs::path& relative) : path_(parent / relative) {
        fs::path made = parent;
        for (const fs::path& part : relative) {
            made /= part;
            if (created_.empty() && !fs::exists(made)) {
                created_ = made;
            }
        }
        fs::create_directories(path_);
    }
    ~OwnFolder() {
        std::error_code error;
        if (!created_.empty()) {
            fs::remove_all(created_, error);
        }
    }
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;

    // True when this made the folder, so that no one else's is in the way.
    bool own() const { return !created_.empty(); }
    const fs::path& path() const { return path_; }
    // As the program writes a folder: ending in the separator.
    std::string folder() const { return path_.string() + "\\"; }

  private:
    fs::path path_;
    fs::path created_;
};

// Writes account\character\prefs.xml below the tree, changed minutesAgo, and its log.
void addDatedCharacter(const fs::path& tree, const std::string& account,
                       const std::string& character, int minutesAgo, const std::string& log) {
    const fs::path folder = tree / account / character;
    fs::create_directories(folder);
    const fs::path prefs = folder / "Prefs.xml";
    std::ofstream(prefs) << "<Archive/>";
    std::ofstream(folder / "Playershoplog.html", std::ios::binary) << log;
    fs::last_write_time(prefs, fs::file_time_type::clock::now() - std::chrono::minutes(minutesAgo));
}

// The tree as the list names it: without its last separator.
QString treeName(const fs::path& tree) {
    return QStringLiteral("Charaktere aus ") + QString::fromStdString(tree.string());
}

using TodaysClientOnWindows = WindowTest;

TEST_F(TodaysClientOnWindows, TheInstallationInTheUsersLocalAppDataIsListedShownAndNamed) {
    const common::UserFolders folders = common::currentUserFolders();
    ASSERT_FALSE(folders.localAppData.empty());
    const OwnFolder installation(folders.localAppData, fs::path("Funcom") / "Anarchy Online" /
                                                           randomId() / "Anarchy Online" / "Prefs");
    ASSERT_TRUE(installation.own());
    addDatedCharacter(installation.path(), "Acc", "Ivy", 5, "3 ivy\r\n");
    // The game folder outside the user's folders, in the drive's root.
    const OwnFolder game(folders.localAppData.substr(0, 3),
                         fs::path("Quorvane tests " + randomId()) / "Anarchy Online");
    ASSERT_TRUE(game.own());
    addDatedCharacter(game.path() / "Prefs", "Acc", "Old", 60, "1 old\r\n");
    dialogs.queuePick(QString::fromStdString(game.folder() + "Anarchy.exe"));

    auto form = start();
    EXPECT_EQ(listEntries(*form), (QStringList{"Ivy", "Alle"}));
    EXPECT_EQ(characterList(*form).accessibleDescription(), treeName(installation.path()));
    click(*form, 0);
    EXPECT_EQ(shownLines(*form), QStringList{"3 ivy"});
    click(*form, 1);
    EXPECT_EQ(shownLines(*form), QStringList{"3 ivy"});
    close(*form);
    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join(' ').toStdString();
    const std::string stored = settingsBytes();
    EXPECT_NE(stored.find("Verzeichnis=" + game.folder() + "\r\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("[Charcount]\r\nChars=1\r\n[Char1]\r\nChars=Ivy,Acc,\r\n"),
              std::string::npos)
        << stored;
}

TEST_F(TodaysClientOnWindows, AnOldClientBelowProgramFilesHasItsCharactersInTheVirtualStore) {
    const common::UserFolders folders = common::currentUserFolders();
    ASSERT_FALSE(folders.localAppData.empty());
    ASSERT_FALSE(folders.redirectedFolders.empty());
    const std::string programFiles = folders.redirectedFolders.front();
    const fs::path below = fs::path("Quorvane tests " + randomId()) / "Anarchy Online";
    const OwnFolder game(programFiles, below);
    ASSERT_TRUE(game.own());
    addDatedCharacter(game.path() / "Prefs", "Acc", "Old", 60, "1 old\r\n");
    // The store mirrors the game folder's path below its drive.
    const OwnFolder store(folders.localAppData,
                          fs::path("VirtualStore") / programFiles.substr(3) / below / "Prefs");
    ASSERT_TRUE(store.own());
    addDatedCharacter(store.path(), "Acc", "Vic", 1, "4 vic\r\n");
    dialogs.queuePick(QString::fromStdString(game.folder() + "Anarchy.exe"));

    auto form = start();
    EXPECT_EQ(listEntries(*form), (QStringList{"Vic", "Alle"}));
    EXPECT_EQ(characterList(*form).accessibleDescription(), treeName(store.path()));
    click(*form, 0);
    EXPECT_EQ(shownLines(*form), QStringList{"4 vic"});
    click(*form, 1);
    EXPECT_EQ(shownLines(*form), QStringList{"4 vic"});
    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join(' ').toStdString();
}

}  // namespace
}  // namespace quorvane::testing
