/*
 * Lists folders and looks up entries on Windows by path, through the ANSI calls. An OpenFolder
 * holds no handle, only its path with a trailing separator and a flag set once at construction;
 * each later call asks the file system anew, so nothing is cached between calls. A folder not
 * found at construction stays closed, and its lookups then come back empty. Matching names
 * regardless of case is left to the file system.
 */
#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

#include "common/file_system.h"
#include "common/folder_listing.h"
#include "common/windows_file_time.h"

namespace quorvane::common {

namespace {

// The failure value has all bits set, the folder bit among them, so it must be ruled out before
// that bit is tested.
bool isFolder(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::vector<FolderEntry> readFolder(const std::string& path) {
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAA found;
    // The basic information level leaves out the short names, which are not used here.
    const HANDLE search =
        ::FindFirstFileExA((joinPath(path.empty() ? "." : path, "") + "*").c_str(), FindExInfoBasic,
                           &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        return entries;
    }
    // The opening call has already delivered the first entry, so it is handled before the next one
    // is fetched.
    do {
        const std::string_view name = found.cFileName;
        if (name != "." && name != "..") {
            const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            // Whatever is not a folder counts as a file, and hidden and system entries are kept,
            // unlike in OpenFolder::entries.
            entries.push_back({std::string(name), folder ? EntryKind::kFolder : EntryKind::kFile});
        }
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
    return entries;
}

OpenFolder::OpenFolder(const std::string& path)
    : path_(joinPath(path, "")), open_(isFolder(path.empty() ? std::string(".") : path)) {}

// Below a parent that is not open the file system is not asked, and the new folder is not open
// either, though its path is set.
OpenFolder::OpenFolder(const OpenFolder& parent, std::string_view name)
    : path_(parent.path_ + std::string(name) + kPathSeparator),
      open_(parent.open_ && isFolder(parent.path_ + std::string(name))) {}

// No handle is owned, so there is nothing to close and moving member by member is enough.
OpenFolder::~OpenFolder() = default;
OpenFolder::OpenFolder(OpenFolder&& other) noexcept = default;
OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept = default;

bool OpenFolder::isOpen() const {
    return open_;
}

std::vector<FolderEntry> OpenFolder::entries() const {
    std::vector<FolderEntry> entries;
    if (!open_) {
        return entries;
    }
    WIN32_FIND_DATAA data;
    const HANDLE find = ::FindFirstFileExA((path_ + "*").c_str(), FindExInfoBasic, &data,
                                           FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) {
        return entries;
    }
    do {
        const std::string_view name(data.cFileName);
        const DWORD attributes = data.dwFileAttributes;
        if (name == "." || name == "..") {
            continue;
        }
        // The walk's rules: hidden and system folders are not entered, system files not taken.
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            if ((attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0 &&
                name.front() != '.') {
                entries.push_back({std::string(name), EntryKind::kFolder});
            }
        } else if ((attributes & FILE_ATTRIBUTE_SYSTEM) == 0) {
            // Hidden files are taken, as are those whose name begins with "."; only folders are
            // held back for that.
            entries.push_back({std::string(name), EntryKind::kFile});
        }
    } while (::FindNextFileA(find, &data));
    ::FindClose(find);
    // Sorted by the same rule as the POSIX listing, so that the order does not depend on the file
    // system.
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        return listingOrderLess(a.name, b.name);
    });
    return entries;
}

OpenFolder OpenFolder::subFolder(std::string_view name) const {
    // The file system ignores case itself.
    return OpenFolder(*this, name);
}

// Gives one folder per name, in the order of names; those that do not exist are included as not
// open.
std::vector<OpenFolder> OpenFolder::subFolders(
    std::initializer_list<std::string_view> names) const {
    std::vector<OpenFolder> folders;
    for (const std::string_view name : names) {
        folders.push_back(subFolder(name));
    }
    return folders;
}

// Returns the name in the caller's spelling, which may differ in case from the one on disk.
// Folders and system files do not count as found.
std::optional<std::string> OpenFolder::findFile(std::string_view name) const {
    const DWORD attributes = ::GetFileAttributesA((path_ + std::string(name)).c_str());
    if (!open_ || attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM)) != 0) {
        return std::nullopt;
    }
    return std::string(name);
}

std::optional<std::int64_t> OpenFolder::fileModified(std::string_view relative) const {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!open_ ||
        ::GetFileAttributesExA((path_ + std::string(relative)).c_str(), GetFileExInfoStandard,
                               &data) == 0 ||
        (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM)) != 0) {
        return std::nullopt;
    }
    // File times count in steps of 100 ns, so a file written 3 ticks after the start of 1970 gives
    // 300.
    return nanosecondsSince1970(data.ftLastWriteTime);
}

}  // namespace quorvane::common

#endif  // _WIN32
