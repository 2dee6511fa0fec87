#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/file_save.h"
#include "common/file_save_steps.h"
#include "common/file_system.h"

namespace quorvane::common {

namespace {

// Writes every byte to fd, again where a signal interrupted a write; false at the first other
// failure, errno telling why.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Flushes the folder that holds path, so that a rename into it lasts; a folder that cannot be
// opened or synced is passed over, as the file renamed is in place by then.
void syncFolderOf(const std::string& path) {
    const std::string folder = folderOf(path);
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

std::filesystem::path saveTargetOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::filesystem::path target(real);
            std::free(real);
            return target;
        }
    }
    return path;
}

std::filesystem::path pathOfSystemBytes(const std::string& path) {
    return std::filesystem::path(path);
}

void saveFile(const std::filesystem::path& file, std::string_view bytes,
              const SaveOptions& options) {
    const std::string& path = file.native();
    const std::string target = saveTargetOf(file).native();
    struct stat old {};
    const bool replaces = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    std::mt19937_64 random = save_steps::seededRandom();
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < save_steps::kTemporaryNameAttempts && fd < 0; ++attempt) {
        temporary = target + save_steps::temporarySuffix(random);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        save_steps::fail(path, std::strerror(errno), options);
    }
    int error = 0;
    const auto check = [&error](bool done) {
        if (!done && error == 0) {
            error = errno != 0 ? errno : EIO;
        }
        return done;
    };
    // The old file's permissions carry over where the file system holds them; one that cannot
    // (FAT) is no reason to refuse the save.
    if (replaces) {
        ::fchmod(fd, old.st_mode & 07777);
    }
    // A full disk or a failing device may show only at the flush; a file system without it
    // (EINVAL) has nothing to flush.
    bool done = check(writeAll(fd, bytes)) && check(::fsync(fd) == 0 || errno == EINVAL);
    done = check(::close(fd) == 0) && done;
    done = done && check(::rename(temporary.c_str(), target.c_str()) == 0);
    if (!done) {
        ::unlink(temporary.c_str());
        save_steps::fail(path, std::strerror(error), options);
    }
    // The rename is only durable once the folder is synced.
    syncFolderOf(target);
    removeStaleTemporaries(target);
}

}  // namespace quorvane::common

#endif  // _WIN32
