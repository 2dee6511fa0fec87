#ifdef _WIN32

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "common/file_system.h"
#include "common/windows_file_time.h"

namespace quorvane::common {

namespace {

DWORD attributesOf(std::string_view path) {
    return ::GetFileAttributesA(std::string(path).c_str());
}

// The volume and file index of a folder; false when it cannot be opened.
bool folderIdentity(const std::string& folder, std::pair<DWORD, ULONGLONG>& id) {
    const HANDLE handle =
        ::CreateFileA(folder.empty() ? "." : folder.c_str(), 0,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    if (known) {
        id = {info.dwVolumeSerialNumber,
              (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    }
    return known;
}

// The C library's errno for a system error of opening a file, as its own open would set it.
int errnoOfOpen(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_NETWORK_ACCESS_DENIED:
            return EACCES;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        default:
            return EINVAL;
    }
}

// The stamp of the file open as handle; none for a folder.
FileStamp stampOfHandle(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileInformationByHandle(handle, &info) == 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {};
    }
    const auto join = [](DWORD high, DWORD low) {
        return (static_cast<std::uint64_t>(high) << 32) | low;
    };
    return {.exists = true,
            .volume = info.dwVolumeSerialNumber,
            .file = join(info.nFileIndexHigh, info.nFileIndexLow),
            .size = join(info.nFileSizeHigh, info.nFileSizeLow),
            .modified = nanosecondsSince1970(info.ftLastWriteTime)};
}

class Walk {
  public:
    Walk(std::string_view pattern, std::vector<std::string>& list, const std::stop_token& stop)
        : pattern_(pattern), list_(list), stop_(stop) {}

    void visit(const std::string& folder) {
        // Checked before each folder is opened, as one on a share that hangs may never open.
        if (stop_.stop_requested()) {
            return;
        }
        std::pair<DWORD, ULONGLONG> id;
        if (!folderIdentity(folder, id) || !visited_.insert(id).second) {
            return;
        }
        WIN32_FIND_DATAA data;
        const HANDLE find =
            ::FindFirstFileExA((folder + "*").c_str(), FindExInfoBasic, &data,
                               FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (find == INVALID_HANDLE_VALUE) {
            return;
        }
        std::vector<std::string> folders;
        do {
            const std::string_view name(data.cFileName);
            const DWORD attributes = data.dwFileAttributes;
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                if ((attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0 &&
                    name.front() != '.') {
                    folders.emplace_back(name);
                }
            } else if ((attributes & FILE_ATTRIBUTE_SYSTEM) == 0 &&
                       matchesPattern(name, pattern_) &&
                       // A path the system cannot open by name is of no use to whoever reads
                       // the list.
                       folder.size() + name.size() < MAX_PATH) {
                list_.push_back(folder + std::string(name));
            }
        } while (::FindNextFileA(find, &data));
        ::FindClose(find);
        for (const std::string& name : folders) {
            visit(folder + name + kPathSeparator);
        }
    }

  private:
    std::string_view pattern_;
    std::vector<std::string>& list_;
    const std::stop_token& stop_;
    std::set<std::pair<DWORD, ULONGLONG>> visited_;
};

}  // namespace

std::string resolvePath(std::string_view path, std::size_t) {
    return std::string(path);
}

bool fileExists(std::string_view path) {
    const DWORD attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool folderExists(std::string_view path) {
    const DWORD attributes = attributesOf(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool fileExistsAsWritten(const std::string& path) {
    return fileExists(path);
}

bool sameFolder(const std::string& a, const std::string& b) {
    // Which folder on which volume: backup semantics open a folder; no access asked, all sharing.
    const auto identify = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        const HANDLE handle =
            ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            return false;
        }
        const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
        ::CloseHandle(handle);
        return known && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    };
    BY_HANDLE_FILE_INFORMATION first;
    BY_HANDLE_FILE_INFORMATION second;
    return identify(a, first) && identify(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

bool folderWritable(const std::string& folder) {
    if (!folderExists(folder)) {
        return false;
    }
    // Access-control lists decide, and only a trial file asks them all.
    const std::string trial =
        joinPath(folder, ".quorvane-write-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                             std::to_string(::GetTickCount64()));
    const HANDLE file = ::CreateFileA(
        trial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return ::GetLastError() == ERROR_FILE_EXISTS;
    }
    ::CloseHandle(file);
    return true;
}

OpenedFile openToRead(const std::string& path) {
    // Sharing writes lets the game keep the log open for appending while it is read here;
    // sharing deletes lets it rename or replace the log meanwhile, which this handle must never
    // refuse it. The handle reads on from the file it opened, and is not inherited.
    const HANDLE handle = ::CreateFileA(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = errnoOfOpen(::GetLastError());
        return {};
    }
    // A pipe or a device at the path is no log.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return {.notAFile = true};
    }
    const int fd =
        ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd == -1) {
        ::CloseHandle(handle);
        return {};
    }
    std::FILE* file = ::_fdopen(fd, "rb");
    if (file == nullptr) {
        ::_close(fd);
    }
    return {.file = file};
}

FileStamp fileStampOf(std::FILE* file) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    return handle == INVALID_HANDLE_VALUE ? FileStamp{} : stampOfHandle(handle);
}

bool seekTo(std::FILE* file, std::uint64_t offset) {
    return ::_fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

bool createFolders(const std::string& folder) {
    // Past the drive ("C:\") or the server and share ("\\server\share\"), whose parts cannot be
    // created.
    std::size_t start = 0;
    if (folder.size() >= 2 && folder[1] == ':') {
        start = 3;
    } else if (folder.rfind("\\\\", 0) == 0) {
        start = folder.find_first_of("\\/", 2);
        start = start == std::string::npos ? folder.size() : folder.find_first_of("\\/", start + 1);
    }
    for (std::size_t end = folder.find_first_of("\\/", start); end != std::string::npos;
         end = folder.find_first_of("\\/", end + 1)) {
        ::CreateDirectoryA(folder.substr(0, end).c_str(), nullptr);
    }
    ::CreateDirectoryA(folder.c_str(), nullptr);
    return folderExists(folder);
}

FileStamp fileStamp(std::string_view path) {
    // No access asked for, and every kind of sharing allowed: the game may go on writing.
    const HANDLE handle = ::CreateFileA(std::string(path).c_str(), 0,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    const FileStamp stamp = stampOfHandle(handle);
    ::CloseHandle(handle);
    return stamp;
}

void collectMatchingFiles(const std::string& folder, std::string_view pattern,
                          std::vector<std::string>& list, const std::stop_token& stop) {
    Walk(pattern, list, stop).visit(folder);
}

}  // namespace quorvane::common

#endif  // _WIN32
