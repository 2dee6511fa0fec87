#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::common {

// What an entry of a folder is, links followed: a regular file, a folder, or anything else (a
// FIFO, a socket, a device, a broken link), which the program calls a system entry.
enum class EntryKind { kFile, kFolder, kOther };

struct FolderEntry {
    std::string name;
    EntryKind kind;

    friend bool operator==(const FolderEntry&, const FolderEntry&) = default;
};

// Every entry of the folder at path (exactly as written, links followed) but "." and "..", as
// the system names them and in its order; on Windows, hidden and system files are kFile and
// folders kFolder. Empty when the folder cannot be read. Throws nothing but std::bad_alloc.
std::vector<FolderEntry> readFolder(const std::string& path);

// A folder held open to look into it one name at a time, for searches that enter only the
// folders they name (collectMatchingFiles walks a whole tree). On POSIX the folder stays open
// while this lives, names are looked up relative to it, and its listing is read at most once; on
// Windows it is a path, and the file system ignores case itself. Not open where there was no
// folder to open; then it finds and lists nothing. Nothing throws but std::bad_alloc.
class OpenFolder {
  public:
    // The folder at path (links followed).
    explicit OpenFolder(const std::string& path);
    // The folder at the relative path below parent, exactly as written (links followed); the
    // path may hold separators.
    OpenFolder(const OpenFolder& parent, std::string_view relative);
    ~OpenFolder();
    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder& operator=(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    bool isOpen() const;
    // The folder's path as given, ending in the separator.
    const std::string& path() const { return path_; }

    // The entries the walk of collectMatchingFiles takes: files, hidden ones too, and the folders
    // it enters (not hidden); links followed; system entries left out, so no kOther. In
    // listing order (listingOrderLess); empty when the folder cannot be read.
    std::vector<FolderEntry> entries() const;

    // The sub-folder whose name equals name ignoring ASCII case: name itself where it is one,
    // else the first such in listing order, hidden ones too; not open where there is none.
    OpenFolder subFolder(std::string_view name) const;
    // Each of names as subFolder finds it, the folder listed first: where several names are
    // looked for, one listing answers for all that are missing.
    std::vector<OpenFolder> subFolders(std::initializer_list<std::string_view> names) const;

    // The name of the regular file (links followed) that equals name ignoring ASCII case: name
    // itself where it is one, else the first such in listing order; nullopt where there is none.
    std::optional<std::string> findFile(std::string_view name) const;

    // When the regular file at the relative path last changed (links followed), counted as
    // FileStamp::modified; nullopt where there is none (nothing, a folder, a system entry).
    std::optional<std::int64_t> fileModified(std::string_view relative) const;

  private:
    // Not open.
    OpenFolder() = default;

    std::string path_;
#ifdef _WIN32
    bool open_ = false;
#else
    int fd_ = -1;
    // The folder's names and the types the system lists them with, read when first needed.
    mutable std::optional<std::vector<std::pair<std::string, unsigned char> > > listing_;

    const std::vector<std::pair<std::string, unsigned char> >& listing() const;
    // The name of the listed entry of the kind that equals name ignoring case, name itself first.
    std::optional<std::string> listedName(std::string_view name, EntryKind kind) const;
#endif
};

}  // namespace quorvane::common
