/*
 * Sets up file conditions on disk for tests and undoes them by scope. A temporary folder owns the
 * files; guards make a folder read-only, hold or replace a file, or lower the thread's
 * capabilities, each noting what it changed so that its destructor reverts just that. Guards on
 * entries of a temporary folder must end before it does, so they are declared after it.
 */
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>
#include <utility>

namespace quorvane::testing {

TempDir::TempDir() {
    std::random_device device;
    std::mt19937_64 random(device());
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto candidate = base / ("quorvane-test-" + std::to_string(random()));
        std::error_code error;
        // True only when this call made the folder; a name already taken gives false without an
        // error, and another number is drawn.
        if (std::filesystem::create_directory(candidate, error)) {
            path_ = candidate;
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code error;
    // Tests may leave folders without permissions behind; give them back so removal succeeds.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // The iterator stands on the entry but has not yet entered it, so a folder with mode 000
        // becomes readable before the increment opens it.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
    }
    // The walk visits only what lies below path_, so the top folder gets its rights back
    // separately; removing its entries needs write permission on it.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    std::filesystem::remove_all(path_, error);
}

std::string TempDir::folder() const {
    std::string text = path_.string();
    text += static_cast<char>(std::filesystem::path::preferred_separator);
    return text;
}

std::filesystem::path TempDir::writeFile(std::string_view relative, std::string_view bytes) const {
    const auto file = path_ / std::filesystem::path(relative);
    std::filesystem::create_directories(file.parent_path());
    // Binary mode keeps line ends as given; text mode on Windows would write "\n" as "\r\n".
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::filesystem::path TempDir::appendFile(std::string_view relative, std::string_view bytes) const {
    const auto file = path_ / std::filesystem::path(relative);
    // Creates a missing file but, unlike writeFile, no missing folders.
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::filesystem::path TempDir::makeFolder(std::string_view relative) const {
    const auto folder = path_ / std::filesystem::path(relative);
    std::filesystem::create_directories(folder);
    return folder;
}

std::string readFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string nativePath(std::string_view relative) {
    std::string path(relative);
    std::replace(path.begin(), path.end(), '/',
                 static_cast<char>(std::filesystem::path::preferred_separator));
    return path;
}

}  // namespace quorvane::testing

#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#ifdef __linux__
#include <sys/syscall.h>
#endif

#ifdef _WIN32
#include <windows.h>
#endif

namespace quorvane::testing {

#ifndef _WIN32
bool setImmutable(const std::filesystem::path& entry, bool on) {
    const int fd = ::open(entry.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    int flags = 0;
    // The flags are read first and written back with one bit changed, so the entry's other flags
    // survive.
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}
#endif

ReadOnlyFolder::ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
#ifdef _WIN32
    // Only an access-control list could make a Windows folder refuse new files, and Wine does
    // not enforce those.
#else
    if (::geteuid() == 0) {
        immutable_ = setImmutable(folder_, true);
        // immutable_ also tells the destructor which of the two ways to undo.
        ok_ = immutable_;
        return;
    }
    std::error_code error;
    // Mode 0500 still lets the owner list and enter the folder, but creating or renaming entries
    // needs the missing write bit.
    std::filesystem::permissions(
        folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec,
        std::filesystem::perm_options::replace, error);
    ok_ = !error;
#endif
}

ReadOnlyFolder::~ReadOnlyFolder() {
#ifndef _WIN32
    // While the flag is set even root cannot delete the folder's entries, so it must be cleared
    // before the folder is removed.
    if (immutable_) {
        setImmutable(folder_, false);
        return;
    }
#endif
    std::error_code error;
    // Adds to the mode instead of restoring the earlier one: 0500 becomes 0700.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
}

#ifdef _WIN32
// OPEN_EXISTING never creates the file, so a missing one leaves INVALID_HANDLE_VALUE and ok()
// false.
HeldFile::HeldFile(const std::filesystem::path& path, unsigned long access, unsigned long sharing,
                   unsigned long flags)
    : handle_(
          ::CreateFileW(path.c_str(), access, sharing, nullptr, OPEN_EXISTING, flags, nullptr)) {}

HeldFile::~HeldFile() {
    if (ok()) {
        ::CloseHandle(handle_);
    }
}

bool HeldFile::ok() const {
    return handle_ != INVALID_HANDLE_VALUE;
}

bool HeldFile::append(std::string_view bytes) const {
    DWORD written = 0;
    return ::WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) != 0 &&
           written == bytes.size();
}
#endif

UnreadableFile::UnreadableFile(std::filesystem::path path) : path_(std::move(path)) {
#ifdef _WIN32
    // HeldFile opens only existing files. The temporary stream closes at the end of its statement,
    // before the handle that shares nothing is opened.
    if (!std::filesystem::exists(path_)) {
        std::ofstream(path_, std::ios::binary);
    }
    holder_.emplace(path_, GENERIC_WRITE, 0);
#else
    std::error_code error;
    // Fails when something is already at path_; linked_ then stays false, and release() leaves
    // that entry alone. Reads fail because they start at address 0, which is not mapped.
    std::filesystem::create_symlink("/proc/self/mem", path_, error);
    linked_ = !error;
#endif
}

UnreadableFile::~UnreadableFile() {
    release();
}

bool UnreadableFile::ok() const {
#ifdef _WIN32
    return holder_.has_value() && holder_->ok();
#else
    return linked_;
#endif
}

// May be called early and again by the destructor: the second call finds no holder or link and
// does nothing. Removing the symlink leaves its target untouched.
void UnreadableFile::release() {
#ifdef _WIN32
    holder_.reset();
#else
    if (linked_) {
        std::error_code error;
        std::filesystem::remove(path_, error);
        linked_ = false;
    }
#endif
}

#ifdef __linux__
WithoutFileOverrides::WithoutFileOverrides() {
    // Version 3 of the header splits the capabilities over two 32-bit structs, hence the array of
    // two; pid 0 means the calling thread.
    if (::syscall(SYS_capget, &header_, saved_) != 0) {
        return;
    }
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    // Both capabilities, numbers 1 and 2, lie in the first struct, so the mask clears 0x6. The
    // permitted set is left as it was, which lets the destructor raise them again.
    lowered[0].effective &= ~((1U << CAP_DAC_OVERRIDE) | (1U << CAP_DAC_READ_SEARCH));
    dropped_ = ::syscall(SYS_capset, &header_, lowered) == 0;
}

WithoutFileOverrides::~WithoutFileOverrides() {
    if (dropped_) {
        ::syscall(SYS_capset, &header_, saved_);
    }
}
#else
WithoutFileOverrides::WithoutFileOverrides() = default;
WithoutFileOverrides::~WithoutFileOverrides() = default;
#endif

}  // namespace quorvane::testing
