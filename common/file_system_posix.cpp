#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/file_system.h"
#include "common/posix_folder.h"

namespace quorvane::common {

namespace {

using posix::kFolderOpenFlags;

bool entryExists(const std::string& path, std::size_t length) {
    struct stat info;
    return ::lstat(path.substr(0, length).c_str(), &info) == 0;
}

// Replaces path[begin, end) by the name in its parent folder that equals it ignoring case,
// the first in listing order when there are several. False when there is none.
bool replaceByListedName(std::string& path, std::size_t begin, std::size_t end) {
    const std::string parent = begin == 0 ? std::string(".") : path.substr(0, begin);
    const int fd = ::open(parent.c_str(), kFolderOpenFlags);
    if (fd < 0) {
        return false;
    }
    const std::string wanted = path.substr(begin, end - begin);
    std::string best;
    bool found = false;
    std::vector<char> buffer(8192);
    posix::forEachEntry(fd, buffer, [&](const char* entryName, unsigned char) {
        const std::string_view name(entryName);
        if (equalsIgnoreCase(name, wanted) && (!found || listingOrderLess(name, best))) {
            best.assign(name);
            found = true;
        }
    });
    ::close(fd);
    if (found) {
        path.replace(begin, end - begin, best);
    }
    return found;
}

// Resolves the components of path from fixedLength on, one by one, without first trying the
// path as a whole.
void resolveComponents(std::string& path, std::size_t fixedLength) {
    std::size_t begin = fixedLength;
    if (begin > 0 && begin < path.size() && path[begin - 1] != kPathSeparator) {
        // The fixed part ends inside a component: that component stays as it is.
        begin = path.find(kPathSeparator, begin);
    }
    while (begin < path.size()) {
        if (path[begin] == kPathSeparator) {
            ++begin;
            continue;
        }
        std::size_t end = path.find(kPathSeparator, begin);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (!entryExists(path, end) && !replaceByListedName(path, begin, end)) {
            return;
        }
        begin = end;
    }
}

// stat() of the resolved path, trying the path as written first.
bool statResolved(std::string_view path, struct stat& info) {
    std::string resolved(path);
    if (::stat(resolved.c_str(), &info) == 0) {
        return true;
    }
    resolveComponents(resolved, 0);
    return resolved != path && ::stat(resolved.c_str(), &info) == 0;
}

FileStamp stampOf(const struct stat& info) {
    return {.exists = true,
            .volume = static_cast<std::uint64_t>(info.st_dev),
            .file = static_cast<std::uint64_t>(info.st_ino),
            .size = static_cast<std::uint64_t>(info.st_size),
            .modified =
                static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

struct FolderId {
    dev_t device;
    ino_t inode;
    friend bool operator==(const FolderId&, const FolderId&) = default;
};

struct FolderIdHash {
    std::size_t operator()(const FolderId& id) const {
        return std::hash<ino_t>{}(id.inode) * 31 + std::hash<dev_t>{}(id.device);
    }
};

// One walk below a folder. Each folder is read once; its sub-folders are opened relative to
// it while the walk is shallow enough to keep one descriptor per level, by full path below.
class Walk {
  public:
    Walk(std::string_view pattern, std::vector<std::string>& list, const std::stop_token& stop)
        : pattern_(pattern), list_(list), stop_(stop) {}

    void run(const std::string& folder) {
        if (stop_.stop_requested()) {
            return;
        }
        path_ = folder;
        const int fd = ::open(folder.empty() ? "." : folder.c_str(), kFolderOpenFlags);
        if (fd >= 0) {
            visit(fd, 0);
        }
    }

  private:
    static constexpr int kHeldLevels = 128;

    // Walks the folder open as fd, whose path is path_; takes fd over.
    void visit(int fd, int depth) {
        struct stat info;
        if (::fstat(fd, &info) != 0 || !visited_.insert({info.st_dev, info.st_ino}).second) {
            ::close(fd);
            return;
        }
        const std::size_t firstFolder = folders_.size();
        readEntries(fd);
        listFiles();
        const bool hasFolders = folders_.size() != firstFolder;
        // Deep down, sub-folders are opened by full path rather than holding a descriptor per
        // level.
        const int heldFd = hasFolders && depth < kHeldLevels ? fd : -1;
        if (heldFd < 0) {
            ::close(fd);
        }
        if (hasFolders) {
            visitFolders(firstFolder, heldFd, depth);
        }
        if (heldFd >= 0) {
            ::close(heldFd);
        }
    }

    // Reads the folder open as fd: its files that match into files_, its sub-folders to enter
    // onto folders_.
    void readEntries(int fd) {
        files_.clear();
        posix::forEachEntry(fd, buffer_, [&](const char* entryName, unsigned char type) {
            const std::string_view name(entryName);
            const bool wanted = matchesPattern(name, pattern_);
            const bool enterable = name.front() != '.';
            if (!wanted && !enterable) {
                return;
            }
            const EntryKind kind = posix::kindOf(fd, entryName, type);
            if (kind == EntryKind::kFile && wanted) {
                files_.emplace_back(name);
            } else if (kind == EntryKind::kFolder && enterable) {
                folders_.emplace_back(name);
            }
        });
    }

    // Appends the path of every file in files_ to the list, in listing order.
    void listFiles() {
        std::sort(files_.begin(), files_.end(), listingOrderLess);
        for (const std::string& name : files_) {
            // A path the system cannot open by name is of no use to whoever reads the list.
            if (path_.size() + name.size() >= PATH_MAX) {
                continue;
            }
            std::string& path = list_.emplace_back();
            path.reserve(path_.size() + name.size());
            path.append(path_).append(name);
        }
    }

    // Walks the sub-folders of path_ on folders_ from `first` on, in listing order, and takes
    // them off the stack; opens them relative to heldFd, or by full path when it is -1.
    void visitFolders(std::size_t first, int heldFd, int depth) {
        const std::size_t end = folders_.size();
        std::sort(folders_.begin() + static_cast<std::ptrdiff_t>(first), folders_.end(),
                  listingOrderLess);
        const std::size_t pathLength = path_.size();
        // By index: the walk below pushes onto folders_, which may move its strings.
        for (std::size_t i = first; i < end; ++i) {
            // Checked before each open, as a folder of a file system that hangs may never open.
            if (stop_.stop_requested()) {
                break;
            }
            if (path_.size() + folders_[i].size() + 1 >= PATH_MAX) {
                continue;
            }
            path_.append(folders_[i]);
            const int child = heldFd >= 0 ? ::openat(heldFd, folders_[i].c_str(), kFolderOpenFlags)
                                          : ::open(path_.c_str(), kFolderOpenFlags);
            if (child >= 0) {
                path_ += kPathSeparator;
                visit(child, depth + 1);
            }
            path_.resize(pathLength);
        }
        folders_.resize(first);
    }

    std::string_view pattern_;
    std::vector<std::string>& list_;
    const std::stop_token& stop_;
    std::string path_;
    std::unordered_set<FolderId, FolderIdHash> visited_;
    // The current folder's matches; emptied before each folder is read.
    std::vector<std::string> files_;
    // The sub-folders still to walk, as a stack: each level's lie above those of its parent.
    std::vector<std::string> folders_;
    // Room for one read of a folder's entries, shared by every folder of the walk.
    std::vector<char> buffer_ = std::vector<char>(32 * 1024);
};

}  // namespace

std::string resolvePath(std::string_view path, std::size_t fixedLength) {
    std::string resolved(path);
    struct stat info;
    if (fixedLength < resolved.size() && ::lstat(resolved.c_str(), &info) != 0) {
        resolveComponents(resolved, fixedLength);
    }
    return resolved;
}

bool fileExists(std::string_view path) {
    struct stat info;
    return statResolved(path, info) && S_ISREG(info.st_mode);
}

bool folderExists(std::string_view path) {
    struct stat info;
    return statResolved(path, info) && S_ISDIR(info.st_mode);
}

bool fileExistsAsWritten(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool sameFolder(const std::string& a, const std::string& b) {
    struct stat first;
    struct stat second;
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           S_ISDIR(first.st_mode) && S_ISDIR(second.st_mode) && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool folderWritable(const std::string& folder) {
    // The effective ids and capabilities, as the save's open and rename will be checked.
    return folderExists(folder) &&
           ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

OpenedFile openToRead(const std::string& path) {
    // POSIX locks no file against others. Without O_NONBLOCK a FIFO would not open before a
    // writer came, which may be never.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A socket, or a device without its driver.
        return {.notAFile = errno == ENXIO};
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return {};
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return {.notAFile = true, .folder = S_ISDIR(info.st_mode)};
    }
    // A regular file never makes a read wait; the flag goes, so that no read need heed it.
    const int flags = ::fcntl(fd, F_GETFL);
    std::FILE* file =
        flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? ::fdopen(fd, "rb") : nullptr;
    if (file == nullptr) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return {.file = file};
}

FileStamp fileStampOf(std::FILE* file) {
    struct stat info;
    if (::fstat(::fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    return stampOf(info);
}

bool seekTo(std::FILE* file, std::uint64_t offset) {
    return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool createFolders(const std::string& folder) {
    for (std::size_t end = folder.find(kPathSeparator, 1); end != std::string::npos;
         end = folder.find(kPathSeparator, end + 1)) {
        ::mkdir(folder.substr(0, end).c_str(), 0700);
    }
    ::mkdir(folder.c_str(), 0700);
    struct stat info;
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

FileStamp fileStamp(std::string_view path) {
    struct stat info;
    if (!statResolved(path, info) || !S_ISREG(info.st_mode)) {
        return {};
    }
    return stampOf(info);
}

void collectMatchingFiles(const std::string& folder, std::string_view pattern,
                          std::vector<std::string>& list, const std::stop_token& stop) {
    Walk(pattern, list, stop).run(folder);
}

}  // namespace quorvane::common

#endif  // _WIN32
