/*
 * Builds a real full disk for a test: a private mount namespace, a tiny tmpfs in it, and a writer
 * that uses up its space. The probe forks because unshare cannot be simply undone for the caller.
 */
#ifdef __linux__

#include "tests/support/mounts.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "tests/support/temp_dir.h"

namespace quorvane::testing {

bool ownMountNamespace() {
    // A new namespace can inherit shared propagation; without the private remount, later mounts
    // could spread back outside.
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

bool mountSmallFileSystem(const std::filesystem::path& folder) {
    return ownMountNamespace() && ::mount("quorvane-full", folder.c_str(), "tmpfs",
                                          MS_NOSUID | MS_NODEV, "size=64k,mode=0755") == 0;
}

bool canMountSmallFileSystem() {
    const TempDir folder;
    const pid_t child = ::fork();
    // _exit skips destructors, so the child does not remove the folder its parent still owns.
    if (child == 0) {
        ::_exit(mountSmallFileSystem(folder.path()) ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

bool fillUp(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // Read before close, which may change errno.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

void ChildExpectations::operator()(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "%s\n", what.c_str());
        exitCode_ = kNotAsExpected;
    }
}

}  // namespace quorvane::testing

#endif  // __linux__
