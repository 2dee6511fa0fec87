#pragma once

#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "common/folder_listing.h"

// The POSIX reading of a folder, shared by the walk, the folder held open and the plain listing.
namespace quorvane::common::posix {

inline constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// True for "." and "..".
inline bool isDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The kind of the entry name of the folder open as fd, from the listing's type where it tells;
// links are followed, and a broken one is a system entry.
inline EntryKind kindOf(int fd, const char* name, unsigned char type) {
    switch (type) {
        case DT_REG:
            return EntryKind::kFile;
        case DT_DIR:
            return EntryKind::kFolder;
        case DT_LNK:
        case DT_UNKNOWN: {
            struct stat info;
            if (::fstatat(fd, name, &info, 0) != 0) {
                return EntryKind::kOther;
            }
            if (S_ISREG(info.st_mode)) {
                return EntryKind::kFile;
            }
            return S_ISDIR(info.st_mode) ? EntryKind::kFolder : EntryKind::kOther;
        }
        default:
            return EntryKind::kOther;
    }
}

// Calls onEntry(name, type) for each entry of the folder open as fd, "." and ".." included; fd
// stays open, buffer is room for one read. An error ends the listing early, as the end of the
// folder would.
template <typename OnEntry>
void forEachEntry(int fd, std::vector<char>& buffer, OnEntry&& onEntry) {
#ifdef __linux__
    // Straight from the system: a folder read through a DIR costs an allocation, a stat and a
    // copy of its descriptor more, a fifth of the walk.
    for (;;) {
        const ssize_t filled = ::getdents64(fd, buffer.data(), buffer.size());
        if (filled <= 0) {
            return;
        }
        for (ssize_t offset = 0; offset < filled;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + offset);
            offset += entry->d_reclen;
            onEntry(entry->d_name, entry->d_type);
        }
    }
#else
    (void)buffer;
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return;
    }
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        ::close(copy);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        onEntry(entry->d_name, entry->d_type);
    }
    ::closedir(dir);
#endif
}

}  // namespace quorvane::common::posix

#endif  // _WIN32
