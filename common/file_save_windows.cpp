/*
 * Saves bytes by writing a randomly named file beside the destination, flushing and closing it,
 * and only then moving it over the destination, so a failure before the move leaves the old
 * content untouched. The first failing step's Windows error code is kept until cleanup is done and
 * then becomes the text of a WriteError. Listing a folder shares nothing with saving and uses the
 * ANSI calls, while saving uses wide names.
 */
#ifdef _WIN32

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <random>
#include <string>

#include "common/error.h"
#include "common/file_save.h"

namespace quorvane::common {

namespace {

constexpr int kTemporaryNameAttempts = 16;

// The C library's text for a system error of writing a file, as the other file errors give
// theirs; the system's own text for the rare others.
std::string reasonOf(DWORD error) {
    // Related codes share one errno, so a file held open by another program reads the same as one
    // with access denied.
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return std::strerror(ENOSPC);
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return std::strerror(ENOENT);
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_NETWORK_ACCESS_DENIED:
            return std::strerror(EACCES);
        case ERROR_WRITE_PROTECT:
            return std::strerror(EROFS);
        case ERROR_FILENAME_EXCED_RANGE:
            return std::strerror(ENAMETOOLONG);
        case ERROR_INVALID_NAME:
            return std::strerror(EINVAL);
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return std::strerror(ENOMEM);
        default:
            break;
    }
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call stores the address of its own buffer here,
    // hence the cast below. It stays null on failure, which LocalFree accepts.
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = length > 0 ? std::string(text, length) : std::strerror(EIO);
    ::LocalFree(text);
    // System messages end in a full stop and a line break: "The handle is invalid.\r\n" becomes
    // "The handle is invalid".
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == '.' || reason.back() == ' ')) {
        reason.pop_back();
    }
    return reason;
}

// The path as the other errors name paths: in the ANSI code page.
std::string ansiPath(const std::wstring& path) {
    // The first call only measures. Characters the code page lacks are replaced, so the result
    // suits messages, not opening files.
    const int size = ::WideCharToMultiByte(CP_ACP, 0, path.data(), static_cast<int>(path.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(std::max(size, 0)), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, path.data(), static_cast<int>(path.size()), ansi.data(), size,
                          nullptr, nullptr);
    return ansi;
}

bool writeAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit count, so large data goes in pieces of at most 1 GiB: 2.5 GiB
        // as 1, 1 and 0.5.
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        // A write that succeeds with zero bytes counts as failure; otherwise the loop would never
        // end.
        if (!::WriteFile(file, bytes.data(), piece, &written, nullptr) || written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

void saveFile(const std::filesystem::path& target, std::string_view bytes) {
    // Wide names, so that a name the ANSI code page cannot hold is saved to as well.
    const std::wstring& path = target.native();
    std::random_device device;
    std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device());
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && file == INVALID_HANDLE_VALUE;
         ++attempt) {
        // The suffix needs 22 characters: a dot, 16 hex digits, ".tmp" and the terminator.
        wchar_t suffix[24];
        std::swprintf(suffix, sizeof suffix / sizeof suffix[0], L".%016llx.tmp",
                      static_cast<unsigned long long>(random()));
        temporary = path + suffix;
        // CREATE_NEW fails on an existing name, so no other file is ever overwritten.
        file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a name already taken is worth another draw.
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        throw WriteError(ansiPath(path), reasonOf(::GetLastError()));
    }
    DWORD error = ERROR_SUCCESS;
    const auto check = [&error](bool done) {
        if (!done && error == ERROR_SUCCESS) {
            // Only the first failure is kept. A step that fails without setting an error counts as
            // ERROR_WRITE_FAULT.
            error = ::GetLastError() != ERROR_SUCCESS ? ::GetLastError() : ERROR_WRITE_FAULT;
        }
        return done;
    };
    // A full disk or a failing device may show only at the flush.
    bool done = check(writeAll(file, bytes)) && check(::FlushFileBuffers(file) != 0);
    // The close runs even after a failed write: the handle shares nothing, so the file could be
    // neither moved nor deleted while it is open.
    done = check(::CloseHandle(file) != 0) && done;
    done = done && check(::MoveFileExW(temporary.c_str(), path.c_str(),
                                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0);
    if (!done) {
        ::DeleteFileW(temporary.c_str());
        throw WriteError(ansiPath(path), reasonOf(error));
    }
}

std::vector<std::string> folderEntryNames(const std::string& folder) {
    std::vector<std::string> names;
    std::string pattern = folder;
    // "C:\Logs" becomes "C:\Logs\*"; an empty folder gives "*", which lists the current directory.
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') {
        pattern += '\\';
    }
    pattern += '*';
    WIN32_FIND_DATAA found;
    const HANDLE search = ::FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    // FindFirstFileA has already filled in the first entry, so it is handled before asking for the
    // next.
    do {
        const std::string_view name = found.cFileName;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
    return names;
}

}  // namespace quorvane::common

#endif  // _WIN32
