/*
 * Replaces a file on Windows in one step, so that a failure at any stage leaves the old contents
 * in place. A save first resolves a link to its target, then refuses a folder name or a read-only
 * file, writes the bytes to a randomly named new file beside the target, flushes and closes it,
 * and renames it over the target. The first error on the way is kept, the new file deleted, and
 * the error turned into text for the exception. Work is done on wide names; narrow ones serve the
 * error texts and the cleanup of leftovers.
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
#include "common/file_save_steps.h"

namespace quorvane::common {

namespace {

// The C library's text for a system error of writing a file, as the other file errors give
// theirs; the system's own text for the rare others.
std::string reasonOf(DWORD error) {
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
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
    // through this pointer, hence the cast below and the LocalFree. On failure the pointer stays
    // null, which LocalFree accepts.
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = length > 0 ? std::string(text, length) : std::strerror(EIO);
    ::LocalFree(text);
    // System messages end in a full stop and a line break, the C library's do not: "Some
    // text.\r\n" becomes "Some text", so both kinds read alike after the path.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == '.' || reason.back() == ' ')) {
        reason.pop_back();
    }
    return reason;
}

// The path as the other errors name paths: in the ANSI code page.
std::string ansiPath(const std::wstring& path) {
    // The first call only measures, the second converts. The length is passed explicitly, so no
    // terminating null is counted or written; an empty path or a failure measures 0 and gives an
    // empty string.
    const int size = ::WideCharToMultiByte(CP_ACP, 0, path.data(), static_cast<int>(path.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(std::max(size, 0)), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, path.data(), static_cast<int>(path.size()), ansi.data(), size,
                          nullptr, nullptr);
    return ansi;
}

// WriteFile takes a 32-bit count, so the bytes go out in pieces of at most 1 GiB: 2.5 GiB takes at
// least three writes. A write that reports success but moves nothing counts as failure, since the
// loop would otherwise never end.
bool writeAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), piece, &written, nullptr) || written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

std::filesystem::path saveTargetOf(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return path;
    }
    // Opened without FILE_FLAG_OPEN_REPARSE_POINT, so the handle is that of the file at the end of
    // the chain. Access 0 is enough to ask for its name, and backup semantics let a link to a
    // folder open too. A broken link fails here and is itself the target.
    const HANDLE handle =
        ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return path;
    }
    std::wstring target(MAX_PATH, L'\0');
    DWORD length =
        ::GetFinalPathNameByHandleW(handle, target.data(), static_cast<DWORD>(target.size()), 0);
    // On success the length excludes the terminating null and is below the buffer's size; when the
    // buffer is too small it is the size needed, null included. One retry with that size follows,
    // and a second misfit falls back to the path as given.
    if (length >= target.size()) {
        target.resize(length);
        length = ::GetFinalPathNameByHandleW(handle, target.data(),
                                             static_cast<DWORD>(target.size()), 0);
    }
    ::CloseHandle(handle);
    if (length == 0 || length >= target.size()) {
        return path;
    }
    target.resize(length);
    // "\\?\C:\..." names the file as "C:\..." does; the short form is the one errors show.
    if (target.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        // Position 7 is the backslash after "UNC", so "\\?\UNC\server\share" becomes
        // "\\server\share".
        target = L"\\" + target.substr(7);
    } else if (target.rfind(L"\\\\?\\", 0) == 0) {
        target = target.substr(4);
    }
    return std::filesystem::path(target);
}

std::filesystem::path pathOfSystemBytes(const std::string& path) {
    const int size =
        ::MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(size, 0)), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), size);
    return std::filesystem::path(wide);
}

void saveFile(const std::filesystem::path& file, std::string_view bytes,
              const SaveOptions& options) {
    // Wide names, so that a name the ANSI code page cannot hold is saved to as well.
    const std::wstring& path = file.native();
    // A name ending in a separator names a folder, whatever stands there.
    if (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) {
        save_steps::fail(ansiPath(path), std::strerror(EISDIR), options);
    }
    // The temporary and the rename use the resolved target, while errors name the path the caller
    // gave.
    const std::wstring target = saveTargetOf(file).native();
    const DWORD old = ::GetFileAttributesW(target.c_str());
    // A folder at the target does not count as an old file; the rename is what fails on it.
    const bool oldFile = old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (oldFile && (old & FILE_ATTRIBUTE_READONLY) != 0) {
        save_steps::fail(ansiPath(path), save_steps::kReadOnlyReason, options);
    }
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if (options.keepHiddenAndSystem) {
        // As the mode bits carry over on POSIX.
        const DWORD kept = oldFile ? old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM) : 0;
        if (kept != 0) {
            // Replaces FILE_ATTRIBUTE_NORMAL instead of adding to it, as that value is valid only
            // alone.
            attributes = kept;
        }
    }
    std::mt19937_64 random = save_steps::seededRandom();
    std::wstring temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0;
         attempt < save_steps::kTemporaryNameAttempts && handle == INVALID_HANDLE_VALUE;
         ++attempt) {
        const std::string suffix = save_steps::temporarySuffix(random);
        temporary = target + std::wstring(suffix.begin(), suffix.end());
        // CREATE_NEW fails if the name is taken, so no existing file is overwritten; only that
        // failure earns another random name. Share mode 0 keeps others from opening the file while
        // it is written.
        handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes,
                               nullptr);
        if (handle == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        save_steps::fail(ansiPath(path), reasonOf(::GetLastError()), options);
    }
    DWORD error = ERROR_SUCCESS;
    // Keeps the first failure's code, so later steps cannot hide the cause, and never leaves
    // ERROR_SUCCESS after a failure.
    const auto check = [&error](bool done) {
        if (!done && error == ERROR_SUCCESS) {
            error = ::GetLastError() != ERROR_SUCCESS ? ::GetLastError() : ERROR_WRITE_FAULT;
        }
        return done;
    };
    // A full disk or a failing device may show only at the flush.
    bool done = check(writeAll(handle, bytes)) && check(::FlushFileBuffers(handle) != 0);
    // The close stands before "&& done" so that it runs even after a failed write: the file was
    // opened unshared, and neither the rename nor the delete would work while the handle is open.
    done = check(::CloseHandle(handle) != 0) && done;
    done = done && check(::MoveFileExW(temporary.c_str(), target.c_str(),
                                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0);
    if (!done) {
        ::DeleteFileW(temporary.c_str());
        save_steps::fail(ansiPath(path), reasonOf(error), options);
    }
    removeStaleTemporaries(ansiPath(target));
}

}  // namespace quorvane::common

#endif  // _WIN32
