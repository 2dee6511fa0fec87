#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "common/file_save.h"
#include "common/file_save_steps.h"

namespace quorvane::common {

namespace {

#ifdef O_PATH
// A folder held to look into and rename in, which needs no right to list it.
constexpr int kHeldFolder = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kHeldFolder = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// As the system's own limit of links in one path.
constexpr int kMostLinks = 40;

// A descriptor closed when it goes.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// The entry a save replaces: a name in a folder held open, and its path as text.
struct Target {
    Descriptor folder;
    std::string name;
    std::string path;
};

// Why no target was found: the system's error, or a link that is not followed.
struct NoTarget {
    int error = 0;
    bool foreignLink = false;
};

// The kernel's rule against planted links (protected_symlinks), kept here whether or not the
// system keeps it: in a sticky folder that everyone may write to, only a link of this user or
// of the folder's owner is followed.
bool mayFollow(int folder, const struct stat& link) {
    struct stat held {};
    if (::fstat(folder, &held) != 0) {
        return false;
    }
    if ((held.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) {
        return true;
    }
    return link.st_uid == held.st_uid || link.st_uid == ::geteuid();
}

// Splits at "/", keeping empty names (a trailing "/" gives an empty last one).
std::deque<std::string> namesOf(const std::string& path) {
    std::deque<std::string> names;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = path.find('/', begin);
        names.push_back(path.substr(begin, end - begin));
        if (end == std::string::npos) {
            return names;
        }
        begin = end + 1;
    }
}

std::string textOf(bool absolute, const std::vector<std::string>& folders,
                   const std::string& name) {
    std::string text = absolute ? "/" : "";
    for (const std::string& folder : folders) {
        text += folder + "/";
    }
    return text + name;
}

// Walks path name by name, each folder opened relative to the one before and each link read
// and checked before it is followed, to the entry a save replaces: where the last name is a
// link, the end of its chain, or the link itself where that end cannot be reached (a broken
// link). A last name that is a folder is the target (the rename then fails); an empty one, ".",
// or "..", names a folder (EISDIR).
std::variant<Target, NoTarget> resolve(const std::string& path) {
    std::deque<std::string> pending = namesOf(path);
    bool absolute = path.starts_with('/');
    if (absolute) {
        pending.pop_front();
    }
    Descriptor folder(::open(absolute ? "/" : ".", kHeldFolder));
    if (!folder.ok()) {
        return NoTarget{errno};
    }
    std::vector<std::string> folders;
    std::optional<Target> lastLink;
    int links = 0;
    const auto failed = [&lastLink](int error) -> std::variant<Target, NoTarget> {
        if (lastLink) {
            return std::move(*lastLink);
        }
        return NoTarget{error};
    };
    while (!pending.empty()) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        const bool last = pending.empty();
        if (name.empty() || name == "." || name == "..") {
            // Named as a folder, whatever stands there: not even a link to one is replaced.
            if (last) {
                return NoTarget{EISDIR};
            }
            if (name == "..") {
                folder = Descriptor(::openat(folder.get(), "..", kHeldFolder));
                if (!folder.ok()) {
                    return failed(errno);
                }
                if (!folders.empty() && folders.back() != "..") {
                    folders.pop_back();
                } else if (!absolute) {
                    folders.push_back("..");
                }
            }
            continue;
        }
        struct stat entry {};
        if (::fstatat(folder.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (last && errno == ENOENT && !lastLink) {
                return Target{std::move(folder), name, textOf(absolute, folders, name)};
            }
            // A new name with a separator after it names a folder to make, as the system
            // says where such a file is to be made.
            if (errno == ENOENT && pending.size() == 1 && pending.front().empty()) {
                return failed(EISDIR);
            }
            return failed(errno);
        }
        if (S_ISLNK(entry.st_mode)) {
            if (!mayFollow(folder.get(), entry)) {
                return NoTarget{EACCES, true};
            }
            if (++links > kMostLinks) {
                return failed(ELOOP);
            }
            std::string text(static_cast<std::size_t>(entry.st_size) + 1, '\0');
            const auto length = ::readlinkat(folder.get(), name.c_str(), text.data(), text.size());
            if (length < 0 || static_cast<std::size_t>(length) >= text.size()) {
                return failed(length < 0 ? errno : EIO);
            }
            text.resize(static_cast<std::size_t>(length));
            if (last && !lastLink) {
                lastLink = Target{Descriptor(::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0)), name,
                                  textOf(absolute, folders, name)};
                if (!lastLink->folder.ok()) {
                    return NoTarget{errno};
                }
            }
            std::deque<std::string> inner = namesOf(text);
            if (text.starts_with('/')) {
                inner.pop_front();
                absolute = true;
                folders.clear();
                folder = Descriptor(::open("/", kHeldFolder));
                if (!folder.ok()) {
                    return failed(errno);
                }
            }
            pending.insert(pending.begin(), inner.begin(), inner.end());
            continue;
        }
        if (last) {
            return Target{std::move(folder), name, textOf(absolute, folders, name)};
        }
        if (!S_ISDIR(entry.st_mode)) {
            return failed(ENOTDIR);
        }
        folder = Descriptor(::openat(folder.get(), name.c_str(), kHeldFolder | O_NOFOLLOW));
        if (!folder.ok()) {
            return failed(errno);
        }
        folders.push_back(name);
    }
    return failed(ENOENT);
}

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

// Flushes the folder held, so that a rename into it lasts; a folder that cannot be opened or
// synced is passed over, as the file renamed is in place by then.
void syncFolder(int folder) {
    const Descriptor listed(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (listed.ok()) {
        ::fsync(listed.get());
    }
}

// False where the user may not write the regular file at name, by its permissions as the
// system applies them to whoever runs the program (root's override included). The file is
// opened for writing and closed again, nothing written; what else fails to open is left to the
// save to meet.
bool mayWrite(int folder, const std::string& name) {
    const Descriptor probe(
        ::openat(folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    return probe.ok() || errno != EACCES;
}

}  // namespace

std::filesystem::path saveTargetOf(const std::filesystem::path& path) {
    std::variant<Target, NoTarget> found = resolve(path.native());
    if (const Target* target = std::get_if<Target>(&found)) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            return target->path;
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
    std::variant<Target, NoTarget> found = resolve(path);
    if (const NoTarget* none = std::get_if<NoTarget>(&found)) {
        save_steps::fail(
            path, none->foreignLink ? save_steps::kForeignLinkReason : std::strerror(none->error),
            options);
    }
    const Target& target = std::get<Target>(found);
    const int folder = target.folder.get();
    struct stat old {};
    const bool replaces = ::fstatat(folder, target.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISREG(old.st_mode);
    if (replaces && !mayWrite(folder, target.name)) {
        save_steps::fail(path, save_steps::kReadOnlyReason, options);
    }
    std::mt19937_64 random = save_steps::seededRandom();
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < save_steps::kTemporaryNameAttempts && fd < 0; ++attempt) {
        temporary = target.name + save_steps::temporarySuffix(random);
        fd = ::openat(folder, temporary.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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
    // In the folder held, so that whatever has come to stand on the way to it since cannot
    // lead the rename elsewhere.
    done = done && check(::renameat(folder, temporary.c_str(), folder, target.name.c_str()) == 0);
    if (!done) {
        ::unlinkat(folder, temporary.c_str(), 0);
        save_steps::fail(path, std::strerror(error), options);
    }
    // The rename is only durable once the folder is synced.
    syncFolder(folder);
    removeStaleTemporaries(target.path);
}

}  // namespace quorvane::common

#endif  // _WIN32
