#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>

#include "tests/support/temp_dir.h"

namespace quorvane::testing {

// The names in a folder.
inline std::set<std::string> entriesOf(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// What the program could change about one entry, short of reading through it: its kind and
// permissions (on Windows its attributes), identity, size, times of the last write and change,
// and its bytes, its link's target or its folder's names.
struct EntryState {
    std::uint32_t mode = 0;
    std::uint64_t identity = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds since 1970
    std::int64_t changed = 0;
    std::string content;

    bool operator==(const EntryState&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const EntryState& entry) {
    return out << "mode " << std::oct << entry.mode << std::dec << ", identity " << entry.identity
               << ", " << entry.size << " bytes, mtime " << entry.modified << ", ctime "
               << entry.changed << ", content \"" << entry.content << '"';
}

// The entry as it is now. Its bytes are read with this thread's rights.
inline EntryState stateOf(const std::filesystem::path& path) {
    EntryState entry;
#ifdef _WIN32
    // The time of the file system in 100-nanosecond ticks since 1601.
    const auto fromTicks = [](LONGLONG ticks) {
        return (static_cast<std::int64_t>(ticks) - 116444736000000000) * 100;
    };
    const HANDLE handle = ::CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    BY_HANDLE_FILE_INFORMATION identity{};
    EXPECT_TRUE(
        handle != INVALID_HANDLE_VALUE &&
        ::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
        ::GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) &&
        ::GetFileInformationByHandle(handle, &identity))
        << path;
    ::CloseHandle(handle);
    entry.mode = basic.FileAttributes;
    entry.identity =
        static_cast<std::uint64_t>(identity.nFileIndexHigh) << 32 | identity.nFileIndexLow;
    entry.size = standard.EndOfFile.QuadPart;
    entry.modified = fromTicks(basic.LastWriteTime.QuadPart);
    entry.changed = fromTicks(basic.ChangeTime.QuadPart);
    const bool folder = standard.Directory;
    if (!folder) {
        entry.content = readFileBytes(path);
    }
#else
    const auto nanoseconds = [](const timespec& time) {
        return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
    };
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    entry.mode = info.st_mode;
    entry.identity = info.st_ino;
    entry.size = info.st_size;
    entry.modified = nanoseconds(info.st_mtim);
    entry.changed = nanoseconds(info.st_ctim);
    const bool folder = S_ISDIR(info.st_mode);
    if (S_ISLNK(info.st_mode)) {
        entry.content = std::filesystem::read_symlink(path).string();
    } else if (S_ISREG(info.st_mode)) {
        entry.content = readFileBytes(path);
    }
#endif
    if (folder) {
        for (const std::string& name : entriesOf(path)) {
            entry.content += name + "\n";
        }
    }
    return entry;
}

}  // namespace quorvane::testing
