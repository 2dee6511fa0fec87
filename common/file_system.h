#pragma once

#include <cstdint>
#include <cstdio>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// The program's only window onto files and folders. Names are byte strings as the system gives
// them. On Linux every name the program looks up resolves without regard to ASCII case (an exact
// match wins); on Windows names pass through to the case-insensitive file system.
namespace quorvane::common {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// folder, the separator unless folder is empty or already ends in one ('/' counts on Windows
// too), then name.
std::string joinPath(std::string folder, std::string_view name);

// The folder that holds what path names: path up to its last separator ('/', and on Windows '\\'
// too), without the separators that end it unless that leaves a root ("/", "C:\\"); separators
// at the end of path itself are passed over first. Empty for a bare name.
std::string folderOf(std::string_view path);

// True when a and b are equal ignoring ASCII case; other bytes must be equal.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// True when name matches pattern ignoring ASCII case; "*" stands for any run, "?" for one byte.
bool matchesPattern(std::string_view name, std::string_view pattern);

// The path of an existing entry that equals path ignoring ASCII case in the components after
// the first `fixedLength` bytes (which are taken as they stand); an exact name wins, and among
// several others the first in listing order. From the first component that matches nothing on,
// the path is kept as written. The result has the length of path. On Windows returns path
// unchanged. Throws nothing.
std::string resolvePath(std::string_view path, std::size_t fixedLength = 0);

// True when path (resolved as above) names a regular file, or a folder; links are followed.
// Throws nothing.
bool fileExists(std::string_view path);
bool folderExists(std::string_view path);
// As fileExists, but for the path exactly as written, as the program opens its own files.
bool fileExistsAsWritten(const std::string& path);

// True when a and b, exactly as written, name one and the same existing folder: its identity on
// its volume decides, so links, "." and "..", and on Windows letter case and short names do not.
// Throws nothing.
bool sameFolder(const std::string& a, const std::string& b);

// True when this process may create files in the existing folder, as a save there needs: the
// effective user's rights (root's overrides included) on POSIX, a trial file on Windows.
// Throws nothing.
bool folderWritable(const std::string& folder);

// Creates folder and its missing parents, each new one readable by its owner alone on POSIX.
// True when folder exists afterwards. Throws nothing.
bool createFolders(const std::string& folder);

// One state of a file: which file it is on its volume, its size and the time it last changed.
// Two stamps of a path differ when the file was written, replaced or removed since.
struct FileStamp {
    bool exists = false;
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    std::uint64_t size = 0;
    // The time it last changed, in nanoseconds since 1970 (the epoch of the system clock), as
    // finely as the file system keeps it (2 s on FAT).
    std::int64_t modified = 0;

    bool sameFile(const FileStamp& other) const {
        return exists && other.exists && volume == other.volume && file == other.file;
    }
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the regular file at path (resolved as above, links followed); exists is false
// when there is none, a folder included. Opens nothing for longer than the call. Throws nothing.
FileStamp fileStamp(std::string_view path);

// The clock as FileStamp::modified counts: nanoseconds since 1970, of the system's clock.
std::int64_t clockNow();

// What openToRead found at a path.
struct OpenedFile {
    // The regular file, open to read; null when there is none.
    std::FILE* file = nullptr;
    // What stands there is no regular file (a folder, a FIFO, a device, a socket): it was seen
    // for what it is before anything was read, and closed again. errno is set when file is null
    // and this is not.
    bool notAFile = false;
    // What stands there is a folder.
    bool folder = false;
};

// Opens the regular file at path, exactly as written, to read its bytes. Other programs may go
// on reading, writing, renaming and deleting it meanwhile, as the game does with a log it appends
// to. The open waits for nothing (a FIFO put at the path opens at once, and is refused as no
// regular file) and is not handed on to programs this one starts. Throws nothing.
OpenedFile openToRead(const std::string& path);

// The stamp of the file open as file (from openToRead): of the file being read, whatever the path
// names by now. exists is false when the system cannot tell. Throws nothing.
FileStamp fileStampOf(std::FILE* file);

// Moves file, opened by openToRead, to byte offset, so that the next read starts there. False
// with errno set when it cannot. Throws nothing.
bool seekTo(std::FILE* file, std::uint64_t offset);

// Listing order: names compared ignoring ASCII case (letters as capitals, as NTFS sorts), then
// byte by byte, as Windows' file system lists them.
bool listingOrderLess(std::string_view a, std::string_view b);

// Appends folder + relative path of every file in folder and below it whose name matches
// pattern (as matchesPattern): a folder's own matches first, then its sub-folders, depth first,
// each in listing order (on Windows, the order the system lists them in). Hidden files count;
// system entries (neither file nor folder, such as FIFOs, sockets, devices, broken links) and
// folders do not. Hidden folders are not entered; links are followed, but no folder is entered
// twice in one walk. A folder that cannot be read is passed over, and so is what lies beyond the
// longest path the system opens by name. folder is taken as written and
// must be empty (the current folder) or end in the separator. Once stop is requested the walk
// opens no further folder and returns, the list holding what it found so far. Throws nothing but
// std::bad_alloc.
void collectMatchingFiles(const std::string& folder, std::string_view pattern,
                          std::vector<std::string>& list, const std::stop_token& stop = {});

}  // namespace quorvane::common
