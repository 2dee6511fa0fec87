#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QListWidget>
#include <QSpinBox>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "common/error.h"
#include "settings/settings.h"
#include "tests/app/window_fixture.h"
#include "tests/reliability/entry_state.h"
#include "tests/support/case_name.h"

namespace quorvane::testing {
namespace {

namespace fs = std::filesystem;

// A settings file that exists but cannot be read, and the reason the system gives.
struct UnreadableCase {
    const char* name;
    void (*make)(const TempDir& settingsFolder, const std::string& gameDir);
    const char* reason;
    // Unreadable only for a user without root's rights, which the test then sets aside.
    bool asUser;
};

const UnreadableCase kUnreadable[] = {
    {"NoPermission",
     [](const TempDir& folder, const std::string& gameDir) {
         const fs::path file =
             folder.writeFile("QuorvaneCfg.ini",
                              storedSettings(gameDir,
                                             "Orgsteuer=20\r\n[Charcount]\r\nChars=1\r\n[Char1]\r\n"
                                             "Chars=Alpha,Acc,Al\r\n[Eigenes]\r\nvon=Hand\r\n"));
         fs::permissions(file, fs::perms::none);
     },
     "Permission denied", true},
    {"Folder",
     [](const TempDir& folder, const std::string&) {
         folder.writeFile("QuorvaneCfg.ini/inside.txt", "kept");
     },
     "Is a directory", false},
    {"InputOutputError",
     [](const TempDir& folder, const std::string&) {
         // A link to a file that opens but fails every read.
         fs::create_symlink("/proc/self/mem", folder.path() / "QuorvaneCfg.ini");
     },
     "Input/output error", false},
};

void PrintTo(const UnreadableCase& entry, std::ostream* out) {
    *out << entry.name;
}

// Each case meets the unreadable file as its user: the test is skipped where that user reads
// it all the same.
class UnreadableSettingsTest : public WindowTest,
                               public ::testing::WithParamInterface<UnreadableCase> {
  protected:
    void SetUp() override {
        GetParam().make(settingsFolder, gameDir());
        before_ = stateOf(settingsPath());
        if (GetParam().asUser) {
            asUser_.emplace();
        }
        if (!unreadable()) {
            GTEST_SKIP() << "this user reads the file regardless of its permissions";
        }
    }

    QString expectedError() const {
        return "Cannot open file \"" + QString::fromStdString(settingsPath()) + "\". " +
               GetParam().reason + ".";
    }

    // Gives root's rights back, then checks that the file is as it was and alone in its folder.
    void expectFileUntouched() {
        asUser_.reset();
        EXPECT_EQ(stateOf(settingsPath()), before_);
        EXPECT_EQ(entriesOf(settingsFolder.path()), std::set<std::string>{"QuorvaneCfg.ini"});
    }

  private:
    // False where this user reads the file all the same.
    bool unreadable() const {
        const int fd = ::open(settingsPath().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return true;
        }
        char byte = 0;
        const bool failed = ::read(fd, &byte, 1) < 0;
        ::close(fd);
        return failed;
    }

    EntryState before_;
    std::optional<WithoutFileOverrides> asUser_;
};

TEST_P(UnreadableSettingsTest, StartUpNamesTheFileAndTheReasonAsksNothingAndCloseLeavesItAlone) {
    addCharacter("Acc", "Alpha", "5 a\r\n");
    auto form = start();
    EXPECT_EQ(dialogs.errors(), QStringList{expectedError()});
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(' ').toStdString();
    EXPECT_TRUE(dialogs.fileRequests().empty());
    EXPECT_EQ(characterList(*form).count(), 0);

    // The program goes on without the file.
    dialogs.queuePick(exePath());
    trigger(*form, "gameFolderAction");
    EXPECT_EQ(listEntries(*form), (QStringList{"Alpha", "Alle"}));
    typeOrgTax(*form, 30);
    close(*form);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(dialogs.errors(), QStringList{expectedError()});
    expectFileUntouched();
}

TEST_P(UnreadableSettingsTest, EveryOperationThrowsTheFileErrorAndNoWriteReplacesTheFile) {
    settings::Settings stored(settingsFolder.folder());
    const std::string message = expectedError().chopped(1).toStdString();
    const auto expectFileError = [&message](auto operation, const char* what) {
        try {
            operation();
            ADD_FAILURE() << what << " threw nothing";
        } catch (const common::FileOpenError& error) {
            EXPECT_EQ(error.what(), message) << what;
        }
    };
    expectFileError([&] { stored.isFirstRun(); }, "isFirstRun");
    expectFileError([&] { stored.loadGameFolder(); }, "loadGameFolder");
    expectFileError([&] { stored.loadCharacters(); }, "loadCharacters");
    expectFileError([&] { stored.loadOrgTax(); }, "loadOrgTax");
    expectFileError([&] { stored.storeGameFolder(gameDir()); }, "storeGameFolder");
    expectFileError(
        [&] {
            stored.saveAll({common::CharacterList{}, 0, gameDir()});
        },
        "saveAll");
    expectFileUntouched();
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableSettingsTest, ::testing::ValuesIn(kUnreadable),
                         CaseName());

}  // namespace
}  // namespace quorvane::testing
