/*
 * Points HOME at a temporary folder, lays out installations below it, and checks the requests that
 * the scripted dialogs recorded when the window asked for the game folder. An answer, cancel or
 * pick, is queued before the start or command that opens the dialog. The request is then read for
 * its start folder, the folders it offers and its file name. The tests are built only where the
 * platform is not Windows.
 */
#include <QDir>
#include <QString>
#include <QStringList>
#include <string>

#include "tests/app/window_fixture.h"
#include "tests/discovery/prefs_layout.h"

// Where the game-folder dialog opens: in the game folder found at the usual places of the user's
// home while none is known, in the known one afterwards.
namespace quorvane::testing {
namespace {

#ifndef _WIN32
// HOME names home while it lives, as the user's home folder.
class MadeUpHome {
  public:
    // The old value is read in the initializers, before the body replaces it. Whether HOME was set
    // is kept apart, since qgetenv gives an empty array both for an unset variable and for an
    // empty one.
    explicit MadeUpHome(const TempDir& home)
        : old_(qgetenv("HOME")), had_(qEnvironmentVariableIsSet("HOME")) {
        qputenv("HOME", home.path().string().c_str());
    }
    // A HOME that was unset is removed again rather than left behind as an empty value.
    ~MadeUpHome() {
        if (had_) {
            qputenv("HOME", old_);
        } else {
            qunsetenv("HOME");
        }
    }
    // A copy would put HOME back a second time, perhaps while another object still relies on its
    // own value.
    MadeUpHome(const MadeUpHome&) = delete;
    MadeUpHome& operator=(const MadeUpHome&) = delete;

  private:
    QByteArray old_;
    bool had_;
};

class GameFolderDialogTest : public WindowTest {
  protected:
    // The folder below home as the dialog is given it.
    QString dialogFolder(const std::string& relative) const {
        return QDir::fromNativeSeparators(QString::fromStdString(below(home, relative)));
    }

    TempDir home;
    // Declared after home, which it reads when built. It is destroyed first, so HOME no longer
    // names the folder when that goes.
    const MadeUpHome madeUp{home};
};

TEST_F(GameFolderDialogTest, TheFirstRunOpensInTheGameFoundInTheHomesWinePrefix) {
    // The bare folder is enough to be found: it holds neither Anarchy.exe nor Prefs.
    home.makeFolder(".wine/drive_c/Funcom/Anarchy Online");
    dialogs.queueCancel();
    auto form = start();
    ASSERT_EQ(dialogs.fileRequests().size(), 1u);
    const app::OpenFileRequest& request = dialogs.fileRequests().front();
    EXPECT_EQ(request.startFolder, dialogFolder(".wine/drive_c/Funcom/Anarchy Online/"));
    // The texts and the file-name box stay.
    EXPECT_EQ(request.fileName, QStringLiteral("Anarchy"));
    EXPECT_EQ(request.filterTitle, QStringLiteral("Anarchy Online"));
    EXPECT_EQ(request.matchName, QStringLiteral("Anarchy.exe"));
    EXPECT_EQ(dialogs.messages().size(), 2);
}

TEST_F(GameFolderDialogTest, TheInstallationPlayedLastComesFirstAndTheOthersAreOffered) {
    // The Steam tree is expected first although it is listed second here, so the order of creation
    // cannot account for the result.
    makeLayout(home, {{".wine/drive_c/Funcom/Anarchy Online/Prefs/Acc/Alpha/prefs.xml", 600},
                      {".local/share/Steam/steamapps/common/Anarchy Online/Prefs/Acc/Beta/"
                       "prefs.xml",
                       3}});
    dialogs.queueCancel();
    auto form = start();
    ASSERT_EQ(dialogs.fileRequests().size(), 1u);
    const app::OpenFileRequest& request = dialogs.fileRequests().front();
    const QString steam = dialogFolder(".local/share/Steam/steamapps/common/Anarchy Online/");
    EXPECT_EQ(request.startFolder, steam);
    EXPECT_EQ(request.foundFolders,
              (QStringList{steam, dialogFolder(".wine/drive_c/Funcom/Anarchy Online/")}));
}

TEST_F(GameFolderDialogTest, AHomeWithoutTheGameLeavesTheStartToTheSystem) {
    // A Wine prefix is there, but without the game in it.
    home.makeFolder(".wine/drive_c/Program Files");
    dialogs.queueCancel();
    auto form = start();
    ASSERT_EQ(dialogs.fileRequests().size(), 1u);
    EXPECT_EQ(dialogs.fileRequests().front().startFolder, QString());
    EXPECT_TRUE(dialogs.fileRequests().front().foundFolders.isEmpty());
}

TEST_F(GameFolderDialogTest, TheCommandOpensInTheFoundFolderUntilOneIsKnownThenInThatOne) {
    home.makeFolder(".wine/drive_c/Funcom/Anarchy Online");
    // Not a first run, and no folder is named: the start itself asks nothing, so the two commands
    // below make exactly two requests.
    writeSettings("[ProgrammIntern]\r\nFirstrun=0\r\n");
    auto form = start();
    dialogs.queuePick(exePath());
    trigger(*form, "gameFolderAction");
    // The pick above made the folder known. This second request is cancelled, as only where it
    // opens matters.
    dialogs.queueCancel();
    trigger(*form, "gameFolderAction");
    ASSERT_EQ(dialogs.fileRequests().size(), 2u);
    EXPECT_EQ(dialogs.fileRequests()[0].startFolder,
              dialogFolder(".wine/drive_c/Funcom/Anarchy Online/"));
    EXPECT_EQ(dialogs.fileRequests()[1].startFolder,
              QDir::fromNativeSeparators(QString::fromStdString(gameDir())));
    EXPECT_EQ(dialogs.fileRequests()[1].fileName, exePath());
}
#endif

}  // namespace
}  // namespace quorvane::testing
