#include "app/single_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <chrono>
#include <filesystem>
#include <future>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <QLockFile>
#endif

#include "app/front_request.h"
#include "app/instance_lock.h"
#include "app/text_codec.h"
#include "app/window_texts.h"
#include "tests/app/scripted_dialogs.h"
#include "tests/support/temp_dir.h"

namespace quorvane::app {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedDialogs;
using testing::TempDir;

// Short, so that a test of a copy that does not answer ends soon; nothing is timed by it.
constexpr auto kShortWait = 300ms;

// Asks under name on a thread of its own while this one answers, as a second process would.
bool askFromAnotherThread(const QString& name) {
    auto asked = std::async(std::launch::async,
                            [name] { return askToComeToFront(name, QDeadlineTimer(10s)); });
    while (asked.wait_for(10ms) != std::future_status::ready) {
        QCoreApplication::processEvents();
    }
    return asked.get();
}

class InstanceLockTest : public ::testing::Test {
  protected:
    TempDir temp;
    const std::string folder = temp.folder() + "config";
};

TEST_F(InstanceLockTest, FirstTakesTheLockInTheFolderItMakesAndASecondFindsItHeldUntilReleased) {
    InstanceLock first(folder);
    ASSERT_EQ(first.tryTake(), InstanceLock::Outcome::kTaken);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(QFile::exists(first.lockPath()));
    EXPECT_EQ(first.lockPath(),
              fileNameText(folder + testing::nativePath("/QuorvaneCfg.ini.lock")));

    InstanceLock second(folder);
    EXPECT_EQ(second.tryTake(), InstanceLock::Outcome::kHeld);
    EXPECT_EQ(second.holder(), QCoreApplication::applicationPid());
    first.release();
    EXPECT_EQ(second.tryTake(), InstanceLock::Outcome::kTaken);
}

TEST_F(InstanceLockTest, TakesOverALockThatNamedNoHolderForLongButNotOneJustMade) {
    temp.makeFolder("config");
    const QString lockPath = fileNameText(folder) + QStringLiteral("/QuorvaneCfg.ini.lock");
    {
        QFile unwritten(lockPath);
        ASSERT_TRUE(unwritten.open(QIODevice::WriteOnly));
    }
    InstanceLock lock(folder);
    EXPECT_EQ(lock.tryTake(), InstanceLock::Outcome::kHeld);
    EXPECT_EQ(lock.holder(), 0);

    std::filesystem::last_write_time(
        std::filesystem::path(fileNameBytes(lockPath)),
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    EXPECT_EQ(lock.tryTake(), InstanceLock::Outcome::kTaken);
}

#ifndef _WIN32
// No fork on Windows; the installed program's tests kill a copy there too.
TEST_F(InstanceLockTest, TakesOverTheLockOfACopyThatWasKilled) {
    temp.makeFolder("config");
    const QString lockPath = fileNameText(folder) + QStringLiteral("/QuorvaneCfg.ini.lock");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ends holding the lock, as a killed copy does.
        QLockFile held(lockPath);
        ::_exit(held.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(lockPath));

    InstanceLock lock(folder);
    EXPECT_EQ(lock.tryTake(), InstanceLock::Outcome::kTaken);
}
#endif

TEST_F(InstanceLockTest, IsUnavailableWhereNoFolderCanBeMade) {
    temp.writeFile("file", "");
    InstanceLock lock(temp.folder() + testing::nativePath("file/config"));
    EXPECT_EQ(lock.tryTake(), InstanceLock::Outcome::kUnavailable);
}

class FrontRequestTest : public ::testing::Test {
  protected:
    TempDir temp;
    const QString name = meetingNameFor(fileNameText(temp.folder() + "QuorvaneCfg.ini"));
};

TEST_F(FrontRequestTest, TheRunningCopyAnswersWhenItsWindowIsShown) {
    const FrontRequestServer server(name);
    ASSERT_TRUE(server.isListening());
    // No window yet: closed without an answer, so that the later start waits for the lock.
    EXPECT_FALSE(askFromAnotherThread(name));
    QMainWindow window;
    window.show();
    EXPECT_TRUE(askFromAnotherThread(name));
}

TEST_F(FrontRequestTest, NoAnswerWhereNoneListensOrTheListenerNeverReplies) {
    EXPECT_FALSE(askToComeToFront(name, QDeadlineTimer(kShortWait)));
    // A copy that hangs: it takes the connection and says nothing.
    QLocalServer silent;
#ifdef Q_OS_LINUX
    silent.setSocketOptions(QLocalServer::AbstractNamespaceOption);
#endif
    ASSERT_TRUE(silent.listen(name));
    EXPECT_FALSE(askToComeToFront(name, QDeadlineTimer(kShortWait)));
}

TEST_F(FrontRequestTest, NamesAreOneForOneSettingsFileHoweverItsPathIsWritten) {
    const std::string folder = temp.folder();
    EXPECT_EQ(meetingNameFor(fileNameText(folder + "QuorvaneCfg.ini")),
              meetingNameFor(fileNameText(folder + testing::nativePath("sub/../QuorvaneCfg.ini"))));
    temp.makeFolder("other");
    EXPECT_NE(meetingNameFor(fileNameText(folder + "QuorvaneCfg.ini")),
              meetingNameFor(fileNameText(folder + testing::nativePath("other/QuorvaneCfg.ini"))));
}

TEST(SingleInstance, ASecondCopyOnTheSameSettingsIsToldOfTheFirstThatDoesNotAnswer) {
    TempDir temp;
    const std::string folder = temp.folder() + "config";
    ScriptedDialogs dialogs;
    const SingleInstance first(folder, dialogs, kShortWait);
    EXPECT_FALSE(first.otherCopyRuns());

    // The first answers on this very thread, which the second start blocks: no answer comes.
    const SingleInstance second(folder, dialogs, kShortWait);
    EXPECT_TRUE(second.otherCopyRuns());
    const std::string settingsFile = folder + testing::nativePath("/QuorvaneCfg.ini");
    // It runs here: its process id, and no word of deleting the lock it holds.
    EXPECT_EQ(dialogs.errors(), QStringList{texts::runningCopyNotAnswering(
                                    QDir::toNativeSeparators(fileNameText(settingsFile)),
                                    QCoreApplication::applicationPid())});
    EXPECT_TRUE(
        dialogs.errors().front().contains(QString::number(QCoreApplication::applicationPid())));
    EXPECT_FALSE(dialogs.errors().front().contains(QStringLiteral(".lock")));

    // Another settings file runs beside it.
    const SingleInstance beside(temp.folder() + "other", dialogs, kShortWait);
    EXPECT_FALSE(beside.otherCopyRuns());
    EXPECT_EQ(dialogs.errors().size(), 1);
}

TEST(SingleInstance, ACopyOfAnotherComputerThatDoesNotAnswerIsNamedWithTheLockFile) {
    TempDir temp;
    temp.makeFolder("config");
    const std::string folder = temp.folder() + "config";
    const std::string settingsFile = folder + testing::nativePath("/QuorvaneCfg.ini");
    {
        // As QLockFile writes it: the holder's process id, program and computer.
        QFile held(fileNameText(settingsFile + ".lock"));
        ASSERT_TRUE(held.open(QIODevice::WriteOnly));
        held.write("4242\nquorvane\nanother-computer.invalid\n");
    }
    ScriptedDialogs dialogs;
    const SingleInstance second(folder, dialogs, kShortWait);
    EXPECT_TRUE(second.otherCopyRuns());
    // Whether it still runs there cannot be told from here.
    EXPECT_EQ(dialogs.errors(),
              QStringList{texts::otherCopyNotAnswering(
                  QDir::toNativeSeparators(fileNameText(settingsFile)),
                  QDir::toNativeSeparators(fileNameText(settingsFile + ".lock")))});
}

}  // namespace
}  // namespace quorvane::app
