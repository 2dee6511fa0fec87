#pragma once

#ifndef _WIN32

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

// The steps the POSIX saves of a file share: the program's own files and the settings file.
namespace quorvane::common {

// Writes every byte to fd, again where a signal interrupted a write; false at the first other
// failure, errno telling why.
inline bool writeAll(int fd, std::string_view bytes) {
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
// opened or synced is passed over, as the file renamed is in place by then. Throws nothing but
// std::bad_alloc.
inline void syncFolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace quorvane::common

#endif  // _WIN32
