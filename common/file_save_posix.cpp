#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "common/error.h"
#include "common/file_save.h"
#include "common/integer.h"
#include "common/posix_write.h"

namespace quorvane::common {

namespace {

constexpr int kTemporaryNameAttempts = 16;

// What a save of path writes: the file a link at path points to, as a user who saves "through"
// a link expects; otherwise path itself.
std::string savedPath(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            std::string target(real);
            std::free(real);
            return target;
        }
    }
    return path;
}

}  // namespace

void saveFile(const std::filesystem::path& file, std::string_view bytes) {
    const std::string& path = file.native();
    const std::string target = savedPath(path);
    struct stat old {};
    const bool replaces = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    std::random_device device;
    std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && fd < 0; ++attempt) {
        temporary = target + "." + hexText(random()) + ".tmp";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        throw WriteError(path, std::strerror(errno));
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
        throw WriteError(path, std::strerror(error));
    }
    // The rename is only durable once the folder is synced.
    syncFolderOf(target);
}

std::vector<std::string> folderEntryNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    ::closedir(listing);
    return names;
}

}  // namespace quorvane::common

#endif  // _WIN32
