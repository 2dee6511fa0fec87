// What the window meets only on Windows: logs the game holds open, names in the ANSI code page,
// the Qt file dialog given a Windows path, and the settings file beside the executable.
#include <windows.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <string>
#include <vector>

#include "app/executable_folder.h"
#include "settings/settings_location.h"
#include "tests/app/window_fixture.h"

namespace quorvane::testing {
namespace {

// The text in the ANSI code page, as the system's *A functions take and give names.
std::string ansi(const std::wstring& text) {
    // The first call has no buffer and only returns the size in bytes, which can exceed the number
    // of characters in a multi-byte code page. As the length is passed explicitly, no terminating
    // null is counted. Empty text gives 0 and so an empty string.
    const int size = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(),
                          size, nullptr, nullptr);
    return bytes;
}

using WindowOnWindows = WindowTest;

// The handle already has the right to append, so Windows lets the program open the log only if it
// asks for no more than reading and itself allows others to write. The test fails if the program
// opens the file more strictly.
TEST_F(WindowOnWindows, ClickShowsALogTheGameHoldsOpenForAppendingAndTheNextClickItsNewSales) {
    addCharacter("Acc", "Alpha", "10 a\r\n");
    writeSettings(storedSettings(gameDir()));
    // A handle the game keeps on its log: appending, and letting others read.
    const HeldFile holder(gameDir() + "Prefs\\Acc\\Alpha\\Playershoplog.html", FILE_APPEND_DATA,
                          FILE_SHARE_READ);
    ASSERT_TRUE(holder.ok()) << ::GetLastError();
    auto form = start();

    click(*form, 0);
    EXPECT_EQ(shownLines(*form), QStringList{"10 a"});
    EXPECT_EQ(figures(*form).front(), QStringLiteral("10 Credits"));
    // Written through the handle that is still open: the second click on the same entry has to
    // read the log again instead of showing what it read before.
    ASSERT_TRUE(holder.append("5 b\r\n"));
    click(*form, 0);
    EXPECT_EQ(shownLines(*form), (QStringList{"10 a", "5 b"}));
    // Row 1 is "Alle". With one character it shows the same two lines, and the income is 10 + 5 =
    // 15.
    click(*form, 1);
    EXPECT_EQ(shownLines(*form), (QStringList{"10 a", "5 b"}));
    EXPECT_EQ(figures(*form).front(), QStringLiteral("15 Credits"));
    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join(' ').toStdString();
}

TEST_F(WindowOnWindows, FoldersNamedInTheAnsiCodePageAreListedOpenedAndStoredAsSuch) {
    const std::wstring gameName = L"Spiele J\u00FCrgen";
    const std::wstring characterName = L"Z\u00F6e";
    const std::string gameFolder = game.folder() + ansi(gameName) + "\\";
    const std::string characterFolder = gameFolder + "Prefs\\Acc\\" + ansi(characterName);
    // CreateDirectoryA makes one level at a time, so the folders are listed from the outside in.
    for (const std::string& folder :
         {gameFolder, gameFolder + "Prefs\\", gameFolder + "Prefs\\Acc\\", characterFolder}) {
        ASSERT_NE(::CreateDirectoryA(folder.c_str(), nullptr), 0) << folder;
    }
    for (const auto& [name, bytes] :
         {std::pair{"prefs.xml", ""}, {"Playershoplog.html", "7 g\r\n"}}) {
        const std::string path = characterFolder + "\\" + name;
        // Nothing is shared while the file is written, so it has to be closed again before the
        // program starts. CREATE_NEW fails if the file is already there.
        const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
        DWORD written = 0;
        ::WriteFile(file, bytes, static_cast<DWORD>(std::string_view(bytes).size()), &written,
                    nullptr);
        ::CloseHandle(file);
    }
    // The dialog gives a path with "/", as Qt's dialogs do everywhere.
    dialogs.queuePick(QString::fromStdString(game.path().generic_string()) + QLatin1Char('/') +
                      QString::fromStdWString(gameName) + QStringLiteral("/Anarchy.exe"));

    auto form = start();
    EXPECT_EQ(listEntries(*form), (QStringList{QString::fromStdWString(characterName), "Alle"}));
    click(*form, 0);
    EXPECT_EQ(shownLines(*form), QStringList{"7 g"});
    close(*form);

    EXPECT_TRUE(dialogs.errors().isEmpty()) << dialogs.errors().join(' ').toStdString();
    // The settings are compared as bytes: the names have to stand there in the ANSI code page, and
    // the folder with backslashes, although the picked path came with "/".
    const std::string stored = settingsBytes();
    EXPECT_NE(stored.find("Verzeichnis=" + gameFolder + "\r\n"), std::string::npos) << stored;
    EXPECT_NE(stored.find("Chars=" + ansi(characterName) + ",Acc,\r\n"), std::string::npos)
        << stored;
}

// Answers the real boxes and the real file dialog as a user would, typing a path with
// backslashes into the dialog's file-name box.
class UserAtTheScreen : public QObject {
  public:
    // The boxes and the dialog block the code that opens them, but their own event loops still run
    // timers. The timer therefore answers from inside them, looking every 10 ms.
    explicit UserAtTheScreen(QString typedPath) : typedPath_(std::move(typedPath)) {
        connect(&timer_, &QTimer::timeout, this, [this] { answer(); });
        timer_.start(10);
    }

    const QStringList& seen() const { return seen_; }

  private:
    void answer() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // A box already answered can still be among the top-level widgets, hidden; answering
            // it again would add a second entry to seen_.
            if (!widget->isVisible()) {
                continue;
            }
            if (auto* box = qobject_cast<QMessageBox*>(widget)) {
                seen_ << QStringLiteral("box: ") + box->text();
                box->done(QMessageBox::Ok);
            } else if (auto* dialog = qobject_cast<QFileDialog*>(widget)) {
                seen_ << QStringLiteral("dialog: ") + dialog->nameFilters().join(';');
                // fileNameEdit is the object name inside Qt's own file dialog. If it is not found,
                // the dialog is rejected so that the test does not hang, and the note in seen_
                // makes the comparison fail.
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (name == nullptr) {
                    seen_ << QStringLiteral("no file-name box");
                    dialog->reject();
                    continue;
                }
                name->setText(typedPath_);
                // accept() is protected in QFileDialog but public in QDialog. The call is virtual,
                // so through the cast the file dialog's own accept() still runs.
                static_cast<QDialog*>(dialog)->accept();
            }
        }
    }

    QString typedPath_;
    QTimer timer_;
    QStringList seen_;
};

TEST_F(WindowOnWindows, FirstRunTakesTheWindowsPathTypedIntoTheRealFileDialog) {
    addCharacter("Acc", "Alpha", "3 a\r\n");
    const std::string exe = gameDir() + "Anarchy.exe";
    app::QtDialogs real;
    // Has to exist before the window does: the first run's box waits for an answer, and without
    // the running timer nobody would give one.
    UserAtTheScreen user(QString::fromStdString(exe));

    MainWindow form(settingsFolder.folder(), real, translations);
    form.show();
    ASSERT_TRUE(charactersSearched(form));

    // The exact list also fails if a box or dialog comes twice, in another order, or in addition
    // to these two.
    EXPECT_EQ(user.seen(), (QStringList{"box: Bitte wählen Sie das Anarchy Online Verzeichnis aus",
                                        "dialog: Anarchy Online (Anarchy.exe)"}));
    // The first run stores the folder at once.
    EXPECT_NE(settingsBytes().find("Verzeichnis=" + gameDir() + "\r\n"), std::string::npos);
    EXPECT_EQ(listEntries(form), (QStringList{"Alpha", "Alle"}));
    click(form, 0);
    EXPECT_EQ(shownLines(form), QStringList{"3 a"});
}

TEST(ProgramOnWindows, KeepsItsSettingsBesideTheExecutableInAWritableFolder) {
    char module[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameA(nullptr, module, MAX_PATH), 0u);
    std::string folder(module);
    // Cuts from the last backslash on, so "C:\dir\tests.exe" becomes "C:\dir". The expected folder
    // thus has no separator at its end, unlike the game folders above.
    folder.erase(folder.find_last_of('\\'));

    // The test's own executable stands in for the program, so the folder it runs from has to be
    // writable for the second comparison to hold.
    EXPECT_EQ(app::executableFolder(), folder);
    EXPECT_EQ(settings::settingsFolder(app::executableFolder(), app::installFolder(),
                                       settings::userSettingsFolder()),
              folder);
}

}  // namespace
}  // namespace quorvane::testing
