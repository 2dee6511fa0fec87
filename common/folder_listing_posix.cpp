#ifndef _WIN32

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>

#include "common/file_system.h"
#include "common/folder_listing.h"

namespace quorvane::common {

namespace {

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// The kind of the entry name of the folder open as fd, from the listing's type where it tells,
// links followed; nullopt for a system entry or a broken link.
std::optional<ListedKind> kindOf(int fd, const char* name, unsigned char type) {
    switch (type) {
        case DT_REG:
            return ListedKind::kFile;
        case DT_DIR:
            return ListedKind::kFolder;
        case DT_LNK:
        case DT_UNKNOWN: {
            struct stat info;
            if (::fstatat(fd, name, &info, 0) != 0) {
                return std::nullopt;
            }
            if (S_ISREG(info.st_mode)) {
                return ListedKind::kFile;
            }
            if (S_ISDIR(info.st_mode)) {
                return ListedKind::kFolder;
            }
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// Appends the name and type of each entry of the folder open as fd but "." and ".." to listing.
// An error ends the listing early, as the end of the folder would.
void readListing(int fd, std::vector<std::pair<std::string, unsigned char>>& listing) {
    const auto take = [&](const char* name, unsigned char type) {
        if (!(name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))) {
            listing.emplace_back(name, type);
        }
    };
#ifdef __linux__
    // Straight from the system: a listing through a DIR costs a stat and a buffer more, and the
    // search lists hundreds of small folders.
    alignas(dirent64) char buffer[8192];
    for (;;) {
        const ssize_t filled = ::getdents64(fd, buffer, sizeof buffer);
        if (filled <= 0) {
            return;
        }
        for (ssize_t offset = 0; offset < filled;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
            offset += entry->d_reclen;
            take(entry->d_name, entry->d_type);
        }
    }
#else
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
        take(entry->d_name, entry->d_type);
    }
    ::closedir(dir);
#endif
}

}  // namespace

OpenFolder::OpenFolder(const std::string& path)
    : path_(joinPath(path, "")), fd_(::open(path.empty() ? "." : path.c_str(), kFolderOpenFlags)) {}

OpenFolder::OpenFolder(const OpenFolder& parent, std::string_view relative)
    : path_(parent.path_ + std::string(relative) + kPathSeparator) {
    if (parent.fd_ >= 0) {
        fd_ = ::openat(parent.fd_, std::string(relative).c_str(), kFolderOpenFlags);
    }
}

OpenFolder::~OpenFolder() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      listing_(std::move(other.listing_)) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        listing_ = std::move(other.listing_);
    }
    return *this;
}

bool OpenFolder::isOpen() const {
    return fd_ >= 0;
}

const std::vector<std::pair<std::string, unsigned char>>& OpenFolder::listing() const {
    if (!listing_) {
        listing_.emplace();
        if (fd_ >= 0) {
            readListing(fd_, *listing_);
        }
    }
    return *listing_;
}

std::vector<ListedEntry> OpenFolder::entries() const {
    std::vector<ListedEntry> entries;
    for (const auto& [name, type] : listing()) {
        const std::optional<ListedKind> kind = kindOf(fd_, name.c_str(), type);
        // As the walk: a name beginning with "." hides a folder, not a file.
        if (kind && (*kind == ListedKind::kFile || name.front() != '.')) {
            entries.push_back({name, *kind});
        }
    }
    std::sort(entries.begin(), entries.end(), [](const ListedEntry& a, const ListedEntry& b) {
        return listingOrderLess(a.name, b.name);
    });
    return entries;
}

std::optional<std::string> OpenFolder::listedName(std::string_view name, ListedKind kind) const {
    const std::string* best = nullptr;
    for (const auto& [entry, type] : listing()) {
        // The kind is asked for only of the names that match.
        if (!equalsIgnoreCase(entry, name) || kindOf(fd_, entry.c_str(), type) != kind) {
            continue;
        }
        if (entry == name) {
            return entry;
        }
        if (best == nullptr || listingOrderLess(entry, *best)) {
            best = &entry;
        }
    }
    return best != nullptr ? std::optional<std::string>(*best) : std::nullopt;
}

OpenFolder OpenFolder::subFolder(std::string_view name) const {
    if (!listing_) {
        // The name as written, where it mostly is: one look, where a listing takes three.
        OpenFolder exact(*this, name);
        if (exact.isOpen() || fd_ < 0) {
            return exact;
        }
    }
    if (const std::optional<std::string> found = listedName(name, ListedKind::kFolder)) {
        return OpenFolder(*this, *found);
    }
    OpenFolder none;
    none.path_ = path_ + std::string(name) + kPathSeparator;
    return none;
}

std::vector<OpenFolder> OpenFolder::subFolders(
    std::initializer_list<std::string_view> names) const {
    listing();
    std::vector<OpenFolder> folders;
    for (const std::string_view name : names) {
        folders.push_back(subFolder(name));
    }
    return folders;
}

std::optional<std::string> OpenFolder::findFile(std::string_view name) const {
    return listedName(name, ListedKind::kFile);
}

std::optional<std::int64_t> OpenFolder::fileModified(std::string_view relative) const {
    struct stat info;
    if (fd_ < 0 || ::fstatat(fd_, std::string(relative).c_str(), &info, 0) != 0 ||
        !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    // In the units of fileStamp, so that both compare.
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

}  // namespace quorvane::common

#endif  // _WIN32
