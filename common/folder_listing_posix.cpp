/*
 * Lists folders on POSIX systems and finds files and sub-folders in them ignoring case. readFolder
 * opens, reads and closes within one call, while an OpenFolder owns a descriptor until it is
 * destroyed, and its lookups go through that descriptor instead of the path. The names and raw
 * types are read at the first need and kept in listing_, from which entries, findFile and the
 * case-ignoring part of subFolder work. A folder that could not be opened has a negative fd_ and
 * acts as an empty one.
 */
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
#include "common/posix_folder.h"

namespace quorvane::common {

namespace {

using posix::kFolderOpenFlags;

// Room for one read of a listing; the searches list hundreds of small folders.
constexpr std::size_t kListingBuffer = 8192;

// Appends the name and type of each entry of the folder open as fd but "." and ".." to listing.
void readListing(int fd, std::vector<std::pair<std::string, unsigned char>>& listing) {
    std::vector<char> buffer(kListingBuffer);
    posix::forEachEntry(fd, buffer, [&](const char* name, unsigned char type) {
        if (!posix::isDotEntry(name)) {
            listing.emplace_back(name, type);
        }
    });
}

}  // namespace

std::vector<FolderEntry> readFolder(const std::string& path) {
    std::vector<FolderEntry> entries;
    // An empty path stands for the current folder, as open fails on an empty name.
    const int fd = ::open(path.empty() ? "." : path.c_str(), kFolderOpenFlags);
    if (fd < 0) {
        return entries;
    }
    std::vector<char> buffer(kListingBuffer);
    posix::forEachEntry(fd, buffer, [&](const char* name, unsigned char type) {
        if (!posix::isDotEntry(name)) {
            // The kind has to be settled before fd is closed, since links and unknown types are
            // looked up relative to it. Entries of every kind are kept, in the order the system
            // gives.
            entries.push_back({name, posix::kindOf(fd, name, type)});
        }
    });
    ::close(fd);
    return entries;
}

OpenFolder::OpenFolder(const std::string& path)
    : path_(joinPath(path, "")), fd_(::open(path.empty() ? "." : path.c_str(), kFolderOpenFlags)) {}

OpenFolder::OpenFolder(const OpenFolder& parent, std::string_view relative)
    : path_(parent.path_ + std::string(relative) + kPathSeparator) {
    // Without an open parent only the path is set, and the new folder is not open either.
    if (parent.fd_ >= 0) {
        fd_ = ::openat(parent.fd_, std::string(relative).c_str(), kFolderOpenFlags);
    }
}

OpenFolder::~OpenFolder() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// The source gives up its descriptor, so that its destructor does not close the one now owned
// here.
OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      listing_(std::move(other.listing_)) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    // Moving onto itself would close the descriptor and then keep its dead number.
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
    // An empty result is kept as well. Reading leaves the descriptor at the end of the folder, so
    // a second pass would find nothing; entries made after the first call do not show up.
    if (!listing_) {
        listing_.emplace();
        if (fd_ >= 0) {
            readListing(fd_, *listing_);
        }
    }
    return *listing_;
}

std::vector<FolderEntry> OpenFolder::entries() const {
    std::vector<FolderEntry> entries;
    for (const auto& [name, type] : listing()) {
        const EntryKind kind = posix::kindOf(fd_, name.c_str(), type);
        // As the walk: a name beginning with "." hides a folder, not a file.
        if (kind == EntryKind::kFile || (kind == EntryKind::kFolder && name.front() != '.')) {
            entries.push_back({name, kind});
        }
    }
    // The system gives entries in no useful order, so they are sorted here.
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return listingOrderLess(a.name, b.name);
    });
    return entries;
}

// An exact match wins at once; otherwise the first match in listing order does, whatever order the
// system listed them in. With "Prefs" and "PREFS" present, "PREFS" finds itself, and "prefs" finds
// whichever listingOrderLess puts first.
std::optional<std::string> OpenFolder::listedName(std::string_view name, EntryKind kind) const {
    const std::string* best = nullptr;
    for (const auto& [entry, type] : listing()) {
        // The kind is asked for only of the names that match.
        if (!equalsIgnoreCase(entry, name) || posix::kindOf(fd_, entry.c_str(), type) != kind) {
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
        // When this folder is not open its listing would be empty too, so the search below is
        // spared.
        if (exact.isOpen() || fd_ < 0) {
            return exact;
        }
    }
    if (const std::optional<std::string> found = listedName(name, EntryKind::kFolder)) {
        return OpenFolder(*this, *found);
    }
    // The result is not open but still carries the path that was asked for.
    OpenFolder none;
    none.path_ = path_ + std::string(name) + kPathSeparator;
    return none;
}

std::vector<OpenFolder> OpenFolder::subFolders(
    std::initializer_list<std::string_view> names) const {
    // Reading the listing first makes each subFolder call below search it instead of trying an
    // open of its own. The result has one folder per name, in order, those not open included.
    listing();
    std::vector<OpenFolder> folders;
    for (const std::string_view name : names) {
        folders.push_back(subFolder(name));
    }
    return folders;
}

std::optional<std::string> OpenFolder::findFile(std::string_view name) const {
    return listedName(name, EntryKind::kFile);
}

// The name is taken exactly as written, case included, and links are followed. A time of 5 s and
// 20 ns gives 5000000020.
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
