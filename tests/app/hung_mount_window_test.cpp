// The window over a Steam library one of whose Proton prefixes lies on a mount that answers
// nothing, as a network share or a FUSE file system that hangs: the window shows and takes input
// while the look at that prefix waits, the tree in use is chosen among the others once the look
// has waited its patience, the list's tool tip names the prefix passed over, and a close while the
// look waits saves and ends.

#include <gtest/gtest.h>

#include <QTextDocument>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "tests/app/hung_folder.h"
#include "tests/app/window_fixture.h"

namespace quorvane::testing {
namespace {

#ifdef __linux__
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kGame = "library/steamapps/common/Anarchy Online/";
constexpr const char* kAnswering = "library/steamapps/compatdata/100";
constexpr const char* kHanging = "library/steamapps/compatdata/200";
const std::string kTree = std::string(kAnswering) +
                          "/pfx/drive_c/users/steamuser/AppData/Local/Funcom/Anarchy Online/"
                          "deadbeef/Anarchy Online/Prefs";

// Runs in a child process with a mount namespace of its own. Each scenario returns what differed
// from the expected, one line each.
class HungPrefix {
  public:
    HungPrefix() {
        folders.writeFile(std::string(kGame) + "Anarchy.exe", "");
        folders.writeFile(kTree + "/Acc/Sam/Prefs.xml", "<Archive/>");
        folders.makeFolder(kHanging);
        folders.makeFolder("old");
    }

    // Starts a window on settings naming gameDir, with patience for each look; when the game
    // folder is the library's, waits until the look at the prefix that hangs has begun.
    std::unique_ptr<MainWindow> start(const std::string& gameDir,
                                      std::chrono::milliseconds patience) {
        settings.writeFile("QuorvaneCfg.ini", storedSettings(gameDir));
        auto form = std::make_unique<MainWindow>(settings.folder(), dialogs, translations, nullptr,
                                                 patience);
        form->show();
        expect(form->isVisible(), "the window is not shown");
        return form;
    }

    // Hangs the prefix and waits for the look at it; false when none came.
    bool lookHangs() {
        hung = std::make_unique<HungFolder>(folders.path() / kHanging);
        expect(hung->ok(), "the folder did not hang");
        return hung->ok();
    }

    bool lookAsked() {
        const pid_t looker = hung->waitForRequest();
        expect(looker != 0, "no look reached the prefix that hangs");
        expect(looker != ::gettid(), "the look ran on the window's thread");
        return looker != 0;
    }

    std::string startUpChoosesAmongTheOthers();
    std::string gameFolderCommandChoosesAmongTheOthers();
    std::string closeWhileTheLookWaitsSavesAndEnds();
    std::string closeSavesTheSettingsBeforeItWalksForTheMarks();

    std::string gameDir() const { return folders.folder() + kGame; }

    // The list's tool tip as it reads.
    static QString toolTipOf(const MainWindow& form) {
        QTextDocument shown;
        shown.setHtml(characterList(form).toolTip());
        return shown.toPlainText();
    }

    // What the tool tip says once the prefix is passed over.
    QString expectedToolTip() const {
        return QStringLiteral("Charaktere aus %1\nÜbergangen, da ohne Antwort: %2")
            .arg(QString::fromStdString(folders.folder() + kTree),
                 QString::fromStdString(folders.folder() + kHanging));
    }

    void expectChosenAmongTheOthers(const MainWindow& form) {
        expect(listEntries(form) == QStringList({"Sam", "Alle"}),
               "listed: " + listEntries(form).join(u'|').toStdString());
        expect(toolTipOf(form) == expectedToolTip(),
               "the tool tip: " + toolTipOf(form).toStdString());
        expect(dialogs.errors().isEmpty() && dialogs.messages().isEmpty(),
               "a box or message was shown");
    }

    void expect(bool ok, const std::string& what) {
        if (!ok) {
            problems += what + "\n";
        }
    }

    static QStringList listEntries(const MainWindow& form) {
        QStringList entries;
        for (int i = 0; i < characterList(form).count(); ++i) {
            entries << characterList(form).item(i)->text();
        }
        return entries;
    }

    TempDir folders;
    TempDir settings;
    ScriptedDialogs dialogs;
    app::Translations translations{QStringList()};
    std::unique_ptr<HungFolder> hung;
    std::string problems;
};

std::string HungPrefix::startUpChoosesAmongTheOthers() {
    if (!lookHangs()) {
        return problems;
    }
    auto form = start(gameDir(), 2s);
    // From the window's first pass over its events, which the search's runs.
    bool actedWhileTheLookWaited = false;
    QTimer::singleShot(0, form.get(), [&] {
        if (!lookAsked()) {
            return;
        }
        expect(form->searchingCharacters(), "the search ended before its look did");
        expect(characterList(*form).count() == 0, "the list filled before the search ended");
        typeOrgTax(*form, 15);
        expect(orgTaxSpin(*form).value() == 15, "the org tax took no input");
        actedWhileTheLookWaited = true;
    });
    expect(charactersSearched(*form), "the search did not end");
    expect(actedWhileTheLookWaited, "nothing was done while the look waited");
    expectChosenAmongTheOthers(*form);
    expect(!hung->requestWaiting(), "the prefix was looked at twice");
    return problems;
}

std::string HungPrefix::gameFolderCommandChoosesAmongTheOthers() {
    auto form = start(folders.folder() + "old/", 300ms);
    expect(charactersSearched(*form), "the start-up's search did not end");
    if (!lookHangs()) {
        return problems;
    }
    dialogs.queuePick(QString::fromStdString(gameDir() + "Anarchy.exe"));
    trigger(*form, "gameFolderAction");
    expect(!form->searchingCharacters(), "the command returned before its search ended");
    expectChosenAmongTheOthers(*form);
    return problems;
}

std::string HungPrefix::closeWhileTheLookWaitsSavesAndEnds() {
    // The game folder's own Prefs hangs, and no other tree is there: passed over by the choice,
    // it is still the tree in use, and the scan waits on it.
    const std::string plain = folders.folder() + "plain/";
    folders.makeFolder("plain/Prefs");
    hung = std::make_unique<HungFolder>(folders.path() / "plain/Prefs");
    expect(hung->ok(), "the folder did not hang");
    if (!hung->ok()) {
        return problems;
    }
    const std::string stored = storedSettings(
        plain, "Orgsteuer=15\r\n[Charcount]\r\nChars=1\r\n[Char1]\r\nChars=Bob,Acc,Bobby\r\n");
    settings.writeFile("QuorvaneCfg.ini", stored);
    auto form =
        std::make_unique<MainWindow>(settings.folder(), dialogs, translations, nullptr, 300ms);
    form->show();
    bool stayedOpen = false;
    QTimer::singleShot(0, form.get(), [&] {
        // The choice's look, then the scan's walk.
        if (!lookAsked() || !lookAsked()) {
            return;
        }
        form->close();
        stayedOpen = form->isVisible();
    });
    expect(QTest::qWaitFor([&] { return !form->isVisible(); }, kDeadlineMs),
           "the window did not close");
    expect(stayedOpen, "the close did not wait for the search at all");
    const std::string saved = readFileBytes(settings.path() / "QuorvaneCfg.ini");
    for (const std::string& line : {"Verzeichnis=" + plain, std::string("Orgsteuer=15"),
                                    std::string("Chars=Bob,Acc,Bobby")}) {
        expect(saved.find(line + "\r\n") != std::string::npos,
               "not saved: " + line + " in " + saved);
    }
    expect(dialogs.shown().empty(), "a box or message was shown");
    // Nothing waits for the look: the window goes, and the look still waits.
    form.reset();
    expect(!hung->letGoByTheDeadline(), "the close waited for the look");
    return problems;
}

std::string HungPrefix::closeSavesTheSettingsBeforeItWalksForTheMarks() {
    // A folder below the tree in use hangs once the window is open: the close's walk for how far
    // the logs reach waits there, and the settings must be saved before it.
    const std::string plain = folders.folder() + "plain/";
    folders.writeFile("plain/Prefs/Acc/Bob/Prefs.xml", "<Archive/>");
    folders.makeFolder("plain/Prefs/Acc/Bob/Chat");
    settings.writeFile("QuorvaneCfg.ini", storedSettings(plain, "Orgsteuer=15\r\n"));
    auto form =
        std::make_unique<MainWindow>(settings.folder(), dialogs, translations, nullptr, 300ms);
    form->show();
    expect(charactersSearched(*form), "the start-up's search did not end");
    hung = std::make_unique<HungFolder>(folders.path() / "plain/Prefs/Acc/Bob/Chat");
    expect(hung->ok(), "the folder did not hang");
    if (!hung->ok()) {
        return problems;
    }
    typeOrgTax(*form, 33);
    // Lets the folder go once the settings file holds the new org tax, or at the deadline.
    std::atomic<bool> savedWhileTheWalkWaited = false;
    std::thread watcher([&] {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
        while (std::chrono::steady_clock::now() < deadline) {
            if (readFileBytes(settings.path() / "QuorvaneCfg.ini").find("Orgsteuer=33\r\n") !=
                std::string::npos) {
                savedWhileTheWalkWaited = true;
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        hung->release();
    });
    form->close();
    watcher.join();
    expect(!form->isVisible(), "the window did not close");
    expect(savedWhileTheWalkWaited, "the settings were saved only once the walk had ended");
    expect(dialogs.shown().empty(), "a box or message was shown");
    return problems;
}

#endif  // __linux__

TEST(HungMountWindowTest, StartUpShowsAndTakesInputWhileALookHangsThenChoosesAmongTheOthers) {
#ifdef __linux__
    runInChildBesideAHungFolder<HungPrefix>(
        [](HungPrefix& prefix) { return prefix.startUpChoosesAmongTheOthers(); });
#else
    GTEST_SKIP() << "the folder that hangs is a FUSE mount, which Windows lacks";
#endif
}

TEST(HungMountWindowTest, GameFolderCommandChoosesAmongTheOthersAfterItsPatience) {
#ifdef __linux__
    runInChildBesideAHungFolder<HungPrefix>(
        [](HungPrefix& prefix) { return prefix.gameFolderCommandChoosesAmongTheOthers(); });
#else
    GTEST_SKIP() << "the folder that hangs is a FUSE mount, which Windows lacks";
#endif
}

TEST(HungMountWindowTest, CloseSavesTheSettingsBeforeItWalksTheTreeForTheMarks) {
#ifdef __linux__
    runInChildBesideAHungFolder<HungPrefix>(
        [](HungPrefix& prefix) { return prefix.closeSavesTheSettingsBeforeItWalksForTheMarks(); });
#else
    GTEST_SKIP() << "the folder that hangs is a FUSE mount, which Windows lacks";
#endif
}

TEST(HungMountWindowTest, CloseWhileALookHangsSavesAndEnds) {
#ifdef __linux__
    runInChildBesideAHungFolder<HungPrefix>(
        [](HungPrefix& prefix) { return prefix.closeWhileTheLookWaitsSavesAndEnds(); });
#else
    GTEST_SKIP() << "the folder that hangs is a FUSE mount, which Windows lacks";
#endif
}

}  // namespace
}  // namespace quorvane::testing
