#include "app/single_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QTest>
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#ifndef _WIN32
#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLockFile>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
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

// Asks at name on a thread of its own while this one answers, as a second process would.
FrontAnswer::Kind askFromAnotherThread(const QString& name) {
    auto asked = std::async(std::launch::async,
                            [name] { return askToComeToFront(name, QDeadlineTimer(10s)); });
    while (asked.wait_for(10ms) != std::future_status::ready) {
        QCoreApplication::processEvents();
    }
    return asked.get().kind;
}

// Sets an environment variable, or removes it where value is null, for as long as this lives.
class EnvironmentVariable {
  public:
    EnvironmentVariable(const char* name, const QByteArray& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) {
            saved_ = qgetenv(name);
        }
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    ~EnvironmentVariable() {
        if (saved_) {
            qputenv(name_, *saved_);
        } else {
            qunsetenv(name_);
        }
    }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

  private:
    const char* name_;
    std::optional<QByteArray> saved_;
};

// A runtime folder and a temporary folder of the test's own, for the meeting places.
class OwnFolders {
  protected:
    TempDir temp;
    const std::filesystem::path runtime = temp.makeFolder("run");
    const std::filesystem::path tmp = temp.makeFolder("tmp");
    EnvironmentVariable runtimeVariable{"XDG_RUNTIME_DIR",
                                        QFile::encodeName(fileNameText(runtime.string()))};
    EnvironmentVariable tmpVariable{"TMPDIR", QFile::encodeName(fileNameText(tmp.string()))};
    const QString settingsFile = fileNameText(temp.folder() + "QuorvaneCfg.ini");

    OwnFolders() { std::filesystem::permissions(runtime, std::filesystem::perms::owner_all); }
};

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

class FrontRequestTest : public ::testing::Test, protected OwnFolders {
  protected:
    const QString name = meetingPlaceFor(settingsFile).name;
};

TEST_F(FrontRequestTest, TheRunningCopyAnswersWhenItsWindowIsShown) {
    const FrontRequestServer server(name);
    ASSERT_TRUE(server.isListening());
    // No window yet: closed without an answer, so that the later start waits for the lock.
    EXPECT_EQ(askFromAnotherThread(name), FrontAnswer::Kind::kNoAnswer);
    QMainWindow window;
    window.show();
    EXPECT_EQ(askFromAnotherThread(name), FrontAnswer::Kind::kInFront);
}

TEST_F(FrontRequestTest, NoAnswerWhereNoneListensOrTheListenerNeverReplies) {
    EXPECT_EQ(askToComeToFront(name, QDeadlineTimer(kShortWait)).kind,
              FrontAnswer::Kind::kNoAnswer);
    // A copy that hangs: it takes the connection and says nothing.
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(name));
    EXPECT_EQ(askToComeToFront(name, QDeadlineTimer(kShortWait)).kind,
              FrontAnswer::Kind::kNoAnswer);
}

TEST_F(FrontRequestTest, NamesAreOneForOneSettingsFileHoweverItsPathIsWritten) {
    const std::string folder = temp.folder();
    EXPECT_EQ(meetingNameFor(fileNameText(folder + "QuorvaneCfg.ini")),
              meetingNameFor(fileNameText(folder + testing::nativePath("sub/../QuorvaneCfg.ini"))));
    temp.makeFolder("other");
    EXPECT_NE(meetingNameFor(fileNameText(folder + "QuorvaneCfg.ini")),
              meetingNameFor(fileNameText(folder + testing::nativePath("other/QuorvaneCfg.ini"))));
}

TEST_F(FrontRequestTest, IdleConnectionsAreClosedAndNoMoreThanSomeStayOpen) {
    {
        // Held for an hour at most, so that only the bound closes them.
        FrontRequestServer server(name, nullptr, std::chrono::hours(1));
        ASSERT_TRUE(server.isListening());
        std::vector<std::unique_ptr<QLocalSocket>> idle;
        for (int i = 0; i < FrontRequestServer::kMostConnections + 4; ++i) {
            idle.push_back(std::make_unique<QLocalSocket>());
            idle.back()->connectToServer(name);
            ASSERT_TRUE(idle.back()->waitForConnected(10000));
            // Taken, or closed, before the next comes.
            ASSERT_TRUE(QTest::qWaitFor([&] {
                return server.openConnections() ==
                           std::min(i + 1, FrontRequestServer::kMostConnections) &&
                       (i < FrontRequestServer::kMostConnections ||
                        idle.back()->state() == QLocalSocket::UnconnectedState);
            }));
        }
        const auto stillOpen = std::count_if(idle.begin(), idle.end(), [](const auto& socket) {
            return socket->state() == QLocalSocket::ConnectedState;
        });
        EXPECT_EQ(stillOpen, FrontRequestServer::kMostConnections);
        idle.clear();
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.openConnections() == 0; }));
    }

    // Once that copy has gone (a Windows pipe would let both listen under one name): at the usual
    // limit an idle connection is closed by the running copy, and the next request is answered.
    const FrontRequestServer usual(name);
    QLocalSocket socket;
    socket.connectToServer(name);
    ASSERT_TRUE(socket.waitForConnected(10000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 10000));
    QMainWindow window;
    window.show();
    EXPECT_EQ(askFromAnotherThread(name), FrontAnswer::Kind::kInFront);
}

#ifndef _WIN32
// A socket file, mode 0700, in the runtime folder; where $XDG_RUNTIME_DIR is not the user's own
// closed folder, in one made so in the temporary folder.
TEST_F(FrontRequestTest, MeetsAtASocketFileOfTheUserInTheUsersOwnRuntimeFolder) {
    namespace fs = std::filesystem;
    const QString meetingName = meetingNameFor(settingsFile);
    EXPECT_EQ(name, fileNameText(runtime.string()) + QLatin1Char('/') + meetingName);
    {
        const FrontRequestServer server(name);
        ASSERT_TRUE(server.isListening());
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(name).constData(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_uid, ::geteuid());
        EXPECT_EQ(info.st_mode & 077, 0u);
    }
    const QString fallback =
        fileNameText(tmp.string()) + QStringLiteral("/quorvane-") + QString::number(::geteuid());
    fs::permissions(runtime, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    EXPECT_EQ(meetingPlaceFor(settingsFile).name, fallback + QLatin1Char('/') + meetingName);
    EXPECT_EQ(fs::status(fileNameBytes(fallback)).permissions(), fs::perms::owner_all);
    // A fallback of the user's own that has come to be open to others is closed again.
    fs::permissions(fileNameBytes(fallback), fs::perms::all);
    const EnvironmentVariable unset("XDG_RUNTIME_DIR", QByteArray());
    EXPECT_EQ(meetingPlaceFor(settingsFile).name, fallback + QLatin1Char('/') + meetingName);
    EXPECT_EQ(fs::status(fileNameBytes(fallback)).permissions(), fs::perms::owner_all);
}

// The user the attacks below run as: nobody's id, not the test's.
constexpr uid_t kOtherUser = 65534;

// As the error names a user.
QString userText(uid_t id) {
    if (const passwd* user = ::getpwuid(id)) {
        return QString::fromLocal8Bit(user->pw_name) + QStringLiteral(" (") + QString::number(id) +
               QLatin1Char(')');
    }
    return QString::number(id);
}

// Gives the calling process (a child) the ids of kOtherUser, without root's rights in effect but
// able to take up root's right to open any file again (regainFileOverride). False where it
// cannot.
bool becomeOtherUser() {
    return ::prctl(PR_SET_KEEPCAPS, 1L, 0L, 0L, 0L) == 0 &&
           ::setresgid(kOtherUser, kOtherUser, kOtherUser) == 0 &&
           ::setresuid(kOtherUser, kOtherUser, kOtherUser) == 0;
}

// Takes up root's right to open any file (CAP_DAC_OVERRIDE) again after becomeOtherUser, so that
// the other user reaches what permissions keep it from and the running copy's own check is what
// stops it. False where it cannot.
bool regainFileOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    data[0].effective |= 1U << CAP_DAC_OVERRIDE;
    return ::syscall(SYS_capset, &header, data) == 0;
}

// The address of the socket file at path (the system's bytes).
sockaddr_un addressOf(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(
        address.sun_path, path.constData(),
        std::min<std::size_t>(static_cast<std::size_t>(path.size()), sizeof address.sun_path - 1));
    return address;
}

// A connection to the socket file at path, as any program makes one; -1 with errno where none.
int connectTo(const QByteArray& path) {
    const sockaddr_un address = addressOf(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 &&
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// A child process that runs body as another user while this one answers requests; body's result
// is the child's exit code (0 as expected). Ends the child where it runs on when done.
class OtherUsersChild {
  public:
    explicit OtherUsersChild(const std::function<int()>& body) {
        child_ = ::fork();
        if (child_ == 0) {
            // Only system calls here: the test program has threads.
            ::_exit(body());
        }
    }
    ~OtherUsersChild() {
        if (child_ > 0 && !ended_) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
    }
    OtherUsersChild(const OtherUsersChild&) = delete;
    OtherUsersChild& operator=(const OtherUsersChild&) = delete;

    bool started() const { return child_ > 0; }
    // Answers events until the child ends; its exit code, -1 where it did not exit.
    int exitCode() {
        int status = 0;
        while (::waitpid(child_, &status, WNOHANG) == 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t child_ = -1;
    bool ended_ = false;
};

// Exit codes of the children below.
constexpr int kAsExpected = 0;
constexpr int kCannotBecomeOtherUser = 10;

class OtherUserTest : public FrontRequestTest {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "another user's process needs root to start";
        }
    }
};

// Another user's process can neither make the running window come to the front nor hold its
// descriptors: it cannot reach the socket file, and even with root's right to open any file it
// is dropped before it is read.
TEST_F(OtherUserTest, CannotRaiseTheWindowNorHoldConnectionsOpen) {
    // Held for an hour at most, so that only the check of the user closes them.
    const FrontRequestServer server(name, nullptr, std::chrono::hours(1));
    ASSERT_TRUE(server.isListening());
    QMainWindow window;
    window.show();
    const QByteArray path = QFile::encodeName(name);
    OtherUsersChild attacker([&path] {
        if (!becomeOtherUser()) {
            return kCannotBecomeOtherUser;
        }
        if (connectTo(path) >= 0 || errno != EACCES) {
            return 1;
        }
        if (!regainFileOverride()) {
            return kCannotBecomeOtherUser;
        }
        static constexpr char kRequest[] = "quorvane: to the front\n";
        for (int i = 0; i < 3 * FrontRequestServer::kMostConnections; ++i) {
            const int fd = connectTo(path);
            if (fd < 0) {
                return 2;
            }
            // The first asks, the others only hold their connection; none gets an answer.
            if (i == 0 && ::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) < 0) {
                return 3;
            }
            // Closed (or reset, where the request lay unread) without a byte.
            char reply[64];
            if (::read(fd, reply, sizeof reply) > 0) {
                return 4;
            }
            ::close(fd);
        }
        return kAsExpected;
    });
    ASSERT_TRUE(attacker.started());
    const int code = attacker.exitCode();
    if (code == kCannotBecomeOtherUser) {
        GTEST_SKIP() << "no process of another user can be made here";
    }
    EXPECT_EQ(code, kAsExpected);
    EXPECT_EQ(server.openConnections(), 0);
    // This user's own request is answered all the same.
    EXPECT_EQ(askFromAnotherThread(name), FrontAnswer::Kind::kInFront);
}

// Another user who listens at the place first, or made the runtime folder first, is not asked
// and not trusted: the second start ends at once saying what it found.
TEST_F(OtherUserTest, WhoTakesThePlaceFirstIsNeitherAskedNorTrusted) {
    std::array<int, 2> ready{};
    ASSERT_EQ(::pipe(ready.data()), 0);
    const QByteArray path = QFile::encodeName(name);
    OtherUsersChild squatter([&path, &ready] {
        if (!becomeOtherUser() || !regainFileOverride()) {
            return kCannotBecomeOtherUser;
        }
        const sockaddr_un address = addressOf(path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 8) != 0) {
            return 1;
        }
        if (::write(ready[1], "x", 1) != 1) {
            return 2;
        }
        // Says to every request what the running copy would say.
        static constexpr char kReply[] = "quorvane: in front\n";
        for (;;) {
            const int connection = ::accept(fd, nullptr, nullptr);
            if (connection >= 0) {
                // Whoever asked may have gone already.
                [[maybe_unused]] const auto sent =
                    ::send(connection, kReply, sizeof kReply - 1, MSG_NOSIGNAL);
                ::close(connection);
            }
        }
    });
    ASSERT_TRUE(squatter.started());
    ::close(ready[1]);
    char byte = 0;
    if (::read(ready[0], &byte, 1) != 1) {
        ::close(ready[0]);
        GTEST_SKIP() << "no process of another user can be made here";
    }
    ::close(ready[0]);

    // Its socket file is not even connected to; made to look like this user's, the process
    // behind it is found out.
    FrontAnswer answer = askToComeToFront(name, QDeadlineTimer(10s));
    EXPECT_EQ(answer.kind, FrontAnswer::Kind::kOtherUser);
    EXPECT_EQ(answer.otherUser, static_cast<qint64>(kOtherUser));
    ASSERT_EQ(::lchown(path.constData(), ::geteuid(), ::getegid()), 0);
    answer = askToComeToFront(name, QDeadlineTimer(10s));
    EXPECT_EQ(answer.kind, FrontAnswer::Kind::kOtherUser);
    EXPECT_EQ(answer.otherUser, static_cast<qint64>(kOtherUser));

    // A second start while this user's copy holds the lock is told so at once.
    const std::string folder = temp.folder() + "config";
    InstanceLock running(folder);
    ASSERT_EQ(running.tryTake(), InstanceLock::Outcome::kTaken);
    ScriptedDialogs dialogs;
    const QString lockedSettings = running.settingsFile();
    const QString place = meetingPlaceFor(lockedSettings).name;
    ASSERT_EQ(::rename(path.constData(), QFile::encodeName(place).constData()), 0);
    // Were it asked, the short wait would end in the box of a copy that does not answer.
    const SingleInstance second(folder, dialogs, kShortWait);
    EXPECT_TRUE(second.otherCopyRuns());
    EXPECT_EQ(dialogs.errors(), QStringList{texts::otherCopyPlaceOfAnotherUser(
                                    lockedSettings, place, userText(kOtherUser))});

    // The runtime folder made first by the other user, where there is no $XDG_RUNTIME_DIR.
    const EnvironmentVariable unset("XDG_RUNTIME_DIR", QByteArray());
    const std::filesystem::path taken = tmp / ("quorvane-" + std::to_string(::geteuid()));
    std::filesystem::create_directory(taken);
    ASSERT_EQ(::chown(taken.c_str(), kOtherUser, kOtherUser), 0);
    const MeetingPlace found = meetingPlaceFor(lockedSettings);
    EXPECT_TRUE(found.name.isEmpty());
    EXPECT_EQ(found.foreignFolder, fileNameText(taken.string()));
    EXPECT_EQ(found.foreignOwner, static_cast<qint64>(kOtherUser));
    dialogs.clearShown();
    const SingleInstance third(folder, dialogs, kShortWait);
    EXPECT_TRUE(third.otherCopyRuns());
    EXPECT_EQ(dialogs.errors(),
              QStringList{texts::otherCopyPlaceOfAnotherUser(
                  lockedSettings, fileNameText(taken.string()), userText(kOtherUser))});
}
#endif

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
