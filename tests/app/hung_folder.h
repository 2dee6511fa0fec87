#pragma once

#ifdef __linux__

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/qt_helpers.h"
#include "tests/support/mounts.h"
#include "tests/support/temp_dir.h"

namespace quorvane::testing {

// A folder on a file system that answers nothing after it has started, as a network share that
// hangs: a FUSE mount whose server, this test, reads the system's requests and answers none.
// Whatever opens it waits until release(), or until a deadline long past any test's lets it go,
// so that a test whose window's thread waits there fails rather than hangs. Mounts only in a
// mount namespace of this process's own, and where the system lets it use FUSE (ok() is false
// otherwise).
class HungFolder {
  public:
    explicit HungFolder(const std::filesystem::path& folder) : folder_(folder) {
        const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            return;
        }
        fd_ = fd;
        const std::string options = "fd=" + std::to_string(fd) +
                                    ",rootmode=40000,user_id=" + std::to_string(::getuid()) +
                                    ",group_id=" + std::to_string(::getgid());
        mounted_ = ::mount("quorvane-hung", folder.c_str(), "fuse.quorvane-hung",
                           MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        // The start is answered, so that later requests reach the test rather than wait for it.
        fuse_in_header* request = mounted_ ? nextRequest(kDeadlineMs) : nullptr;
        if (request == nullptr || request->opcode != FUSE_INIT) {
            return;
        }
        struct {
            fuse_out_header header;
            fuse_init_out init;
        } reply{};
        reply.header.len = sizeof reply;
        reply.header.unique = request->unique;
        reply.init.major = FUSE_KERNEL_VERSION;
        reply.init.minor = FUSE_KERNEL_MINOR_VERSION;
        reply.init.max_write = 4096;
        started_ = ::write(fd, &reply, sizeof reply) == static_cast<ssize_t>(sizeof reply);
        deadline_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (!releasedNow_.wait_for(lock, std::chrono::milliseconds(3 * kDeadlineMs),
                                       [this] { return released_; })) {
                letGoByTheDeadline_ = true;
                lock.unlock();
                release();
            }
        });
    }

    ~HungFolder() {
        release();
        if (deadline_.joinable()) {
            deadline_.join();
        }
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        }
    }

    HungFolder(const HungFolder&) = delete;
    HungFolder& operator=(const HungFolder&) = delete;

    bool ok() const { return started_; }

    // Waits, handling the window's events meanwhile, until something asks the folder for
    // anything; the id of the thread that asked, or 0 at the deadline.
    pid_t waitForRequest() {
        pid_t asker = 0;
        const bool asked = QTest::qWaitFor(
            [&] {
                const fuse_in_header* request = nextRequest(0);
                asker = request != nullptr ? static_cast<pid_t>(request->pid) : 0;
                return asker != 0;
            },
            kDeadlineMs);
        return asked ? asker : 0;
    }

    // A request is waiting that waitForRequest has not taken.
    bool requestWaiting() const {
        const int fd = fd_;
        pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
        return fd >= 0 && ::poll(&ready, 1, 0) == 1;
    }

    // Ends the file system: what waits on it, and what asks it later, fails at once. From any
    // thread.
    void release() {
        {
            const std::lock_guard lock(mutex_);
            released_ = true;
        }
        releasedNow_.notify_all();
        const int fd = fd_.exchange(-1);
        if (fd >= 0) {
            ::close(fd);
        }
    }

    // The deadline let it go: something waited on it for that long.
    bool letGoByTheDeadline() const { return letGoByTheDeadline_; }

  private:
    // The next request, within the deadline; null when none came.
    fuse_in_header* nextRequest(int deadlineMs) {
        const int fd = fd_;
        pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
        if (fd < 0 || ::poll(&ready, 1, deadlineMs) != 1 ||
            ::read(fd, buffer_.data(), buffer_.size()) <
                static_cast<ssize_t>(sizeof(fuse_in_header))) {
            return nullptr;
        }
        return reinterpret_cast<fuse_in_header*>(buffer_.data());
    }

    std::filesystem::path folder_;
    std::atomic<int> fd_{-1};
    bool mounted_ = false;
    bool started_ = false;
    std::mutex mutex_;
    std::condition_variable releasedNow_;
    bool released_ = false;
    std::atomic<bool> letGoByTheDeadline_{false};
    std::thread deadline_;
    // Room for any request the system sends with the sizes the start answered.
    std::vector<char> buffer_ = std::vector<char>(64 * 1024);
};

// Mounting a folder that hangs works here: tried in a child process, so that this one keeps
// its mounts.
inline bool canMountHungFolder() {
    const TempDir folder;
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(ownMountNamespace() && HungFolder(folder.path()).ok() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Runs scenario on a fresh Subject (a test's set-up whose member hung is the HungFolder it
// made) in a child process of its own, started afresh rather than as a copy of a process that
// runs Qt, with its own mount namespace. The folder is let go before the child ends, so that a
// look still waiting there ends with an error and finds no one.
template <typename Subject, typename Scenario>
void runInChildBesideAHungFolder(Scenario scenario) {
    if (!canMountHungFolder()) {
        GTEST_SKIP() << "no FUSE here, or no rights to mount it (needs root and /dev/fuse)";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::string problems = "no mount namespace of its own\n";
            if (ownMountNamespace()) {
                Subject subject;
                problems = scenario(subject);
                if (subject.hung && subject.hung->letGoByTheDeadline()) {
                    problems += "something waited on the folder that hangs until the deadline\n";
                }
                subject.hung.reset();
            }
            std::fputs(problems.c_str(), stderr);
            std::_Exit(problems.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace quorvane::testing

#endif  // __linux__
