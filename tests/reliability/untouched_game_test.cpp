#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/window_fixture.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

const QString kPickFolder = QStringLiteral("Bitte wählen Sie das Anarchy Online Verzeichnis aus");

// What the program could change about one entry of a tree, short of reading it.
struct EntryState {
    mode_t mode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    std::string content;  // a file's bytes, a link's target

    friend bool operator==(const EntryState& a, const EntryState& b) {
        return a.mode == b.mode && a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
               a.modified.tv_nsec == b.modified.tv_nsec && a.changed.tv_sec == b.changed.tv_sec &&
               a.changed.tv_nsec == b.changed.tv_nsec && a.content == b.content;
    }
    friend std::ostream& operator<<(std::ostream& out, const EntryState& entry) {
        return out << "mode " << std::oct << entry.mode << std::dec << ", " << entry.size
                   << " bytes, mtime " << entry.modified.tv_sec << "." << entry.modified.tv_nsec
                   << ", ctime " << entry.changed.tv_sec << "." << entry.changed.tv_nsec;
    }
};

#ifdef _WIN32
// A time of the file system in 100-nanosecond ticks, as seconds and nanoseconds.
timespec fromTicks(LONGLONG ticks) {
    return {static_cast<time_t>(ticks / 10000000), static_cast<long>(ticks % 10000000 * 100)};
}
#endif

// Every entry below root, and root itself as "", by its path relative to root.
std::map<std::string, EntryState> snapshot(const fs::path& root) {
    std::map<std::string, EntryState> entries;
    const auto add = [&entries, &root](const fs::path& path) {
#ifdef _WIN32
        // Windows: the attributes, the size, and the times of the last write and change.
        const HANDLE handle = ::CreateFileW(
            path.c_str(), FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        FILE_BASIC_INFO basic{};
        FILE_STANDARD_INFO standard{};
        EXPECT_TRUE(
            handle != INVALID_HANDLE_VALUE &&
            ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
            ::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
            << path;
        ::CloseHandle(handle);
        EntryState& entry = entries[path.lexically_relative(root).generic_string()];
        entry.mode = static_cast<mode_t>(basic.FileAttributes);
        entry.size = static_cast<off_t>(standard.EndOfFile.QuadPart);
        entry.modified = fromTicks(basic.LastWriteTime.QuadPart);
        entry.changed = fromTicks(basic.ChangeTime.QuadPart);
        if (!standard.Directory) {
            entry.content = readFileBytes(path);
        }
#else
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        EntryState& entry = entries[path.lexically_relative(root).generic_string()];
        entry.mode = info.st_mode;
        entry.size = info.st_size;
        entry.modified = info.st_mtim;
        entry.changed = info.st_ctim;
        if (S_ISREG(info.st_mode)) {
            entry.content = readFileBytes(path);
        } else if (S_ISLNK(info.st_mode)) {
            entry.content = fs::read_symlink(path).string();
        }
#endif
    };
    add(root);
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        add(item.path());
    }
    return entries;
}

// The entries that are new, gone or changed, each with what it was and what it is.
std::vector<std::string> differences(const std::map<std::string, EntryState>& before,
                                     const std::map<std::string, EntryState>& after) {
    std::vector<std::string> found;
    const auto describe = [](const std::map<std::string, EntryState>& entries,
                             const std::string& path) {
        const auto entry = entries.find(path);
        if (entry == entries.end()) {
            return std::string("missing");
        }
        std::ostringstream text;
        text << entry->second;
        return text.str();
    };
    std::set<std::string> paths;
    for (const auto* entries : {&before, &after}) {
        for (const auto& entry : *entries) {
            paths.insert(entry.first);
        }
    }
    for (const std::string& path : paths) {
        const auto was = before.find(path);
        const auto is = after.find(path);
        if (was == before.end() || is == after.end() || !(was->second == is->second)) {
            found.push_back("'" + path + "' was " + describe(before, path) + ", is " +
                            describe(after, path));
        }
    }
    return found;
}

using UntouchedGameTest = WindowTest;

// Runs every command on two copies of the demo game folder and then finds both as they were.
TEST_F(UntouchedGameTest, FullSessionOnTheDemoGameChangesNothingButTheSettingsFile) {
    const fs::path one = game.path() / "AO One";
    const fs::path two = game.path() / "AO Two";
    for (const fs::path& copy : {one, two}) {
        fs::copy(QUORVANE_DEMO_GAME, copy, fs::copy_options::recursive);
    }
    const auto before = snapshot(game.path());
    dialogs.queuePick(QString::fromStdString((one / "Anarchy.exe").string()));

    auto form = start();
    const QStringList demoCharacters = {"Char290117", "Char733051", "Char482913",
                                        "Char617204", "Char101202", "Char555808"};
    ASSERT_EQ(listEntries(*form), demoCharacters + QStringList{"Alle"});
    for (int row = 0; row < form->characterList_->count(); ++row) {
        click(*form, row);
        EXPECT_GT(form->logView_->lineCount(), 0u) << row;
    }
    for (const auto& [row, name] :
         {std::pair{0, QStringLiteral("Mira")}, std::pair{4, QStringLiteral("Händlerin")}}) {
        click(*form, row);
        form->nameEdit_->setText(name);
        form->renameButton_->click();
    }
    form->orgTaxSpin_->setValue(12);
    dialogs.queuePick(QString::fromStdString((two / "anarchy.exe").string()));
    form->gameFolderAction_->trigger();
    // The rebuilt list holds a character once per prefs.xml in its folder's tree.
    ASSERT_EQ(listEntries(*form),
              (QStringList{"Mira", "Char733051", "Char733051", "Char733051", "Char482913",
                           "Char482913", "Char617204", QStringLiteral("Händlerin"), "Char555808",
                           "Char555808", "Alle"}));
    for (int row = 0; row < form->characterList_->count(); ++row) {
        click(*form, row);
    }
    close(*form);

    EXPECT_EQ(dialogs.messages(), QStringList{kPickFolder});
    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join(' ').toStdString();
    EXPECT_EQ(differences(before, snapshot(game.path())), std::vector<std::string>{});
    std::set<std::string> settingsEntries;
    for (const auto& entry : fs::directory_iterator(settingsFolder.path())) {
        settingsEntries.insert(entry.path().filename().string());
    }
    EXPECT_EQ(settingsEntries, std::set<std::string>{"QuorvaneCfg.ini"});
    EXPECT_EQ(settingsBytes(), "[AnarchyOnline]\r\nVerzeichnis=" + two.string() + nativePath("/") +
                                   "\r\nOrgsteuer=12\r\n"
                                   "[ProgrammIntern]\r\nFirstrun=0\r\n"
                                   "[Charcount]\r\nChars=10\r\n"
                                   "[Char1]\r\nChars=Char290117,ALTS_Of_Mirela,Mira\r\n"
                                   "[Char2]\r\nChars=Char733051,ALTS_Of_Mirela,\r\n"
                                   "[Char3]\r\nChars=Char733051,ALTS_Of_Mirela,\r\n"
                                   "[Char4]\r\nChars=Char733051,ALTS_Of_Mirela,\r\n"
                                   "[Char5]\r\nChars=Char482913,Mirela,\r\n"
                                   "[Char6]\r\nChars=Char482913,Mirela,\r\n"
                                   "[Char7]\r\nChars=Char617204,Mirela,\r\n"
                                   "[Char8]\r\nChars=Char101202,tradeacc,H\xE4ndlerin\r\n"
                                   "[Char9]\r\nChars=Char555808,tradeacc,\r\n"
                                   "[Char10]\r\nChars=Char555808,tradeacc,\r\n");
}

}  // namespace
}  // namespace quorvane::testing
