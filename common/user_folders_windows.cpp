#ifdef _WIN32

// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/file_system.h"
#include "common/user_folders.h"

namespace quorvane::common {

namespace {

// The path in the ANSI code page, in which the program opens files; its short form where the long
// one has a character the code page lacks. nullopt when neither can be written so.
std::optional<std::string> ansiPath(const std::wstring& wide) {
    const auto convert = [](const std::wstring& text) -> std::optional<std::string> {
        BOOL lossy = FALSE;
        const int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1,
                                               nullptr, 0, nullptr, &lossy);
        if (size <= 1 || lossy) {
            return std::nullopt;
        }
        std::string bytes(static_cast<std::size_t>(size), '\0');
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, bytes.data(), size,
                              nullptr, nullptr);
        bytes.resize(static_cast<std::size_t>(size) - 1);
        return bytes;
    };
    if (std::optional<std::string> path = convert(wide)) {
        return path;
    }
    const DWORD size = ::GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (size == 0) {
        return std::nullopt;
    }
    std::wstring shortPath(size, L'\0');
    const DWORD written = ::GetShortPathNameW(wide.c_str(), shortPath.data(), size);
    if (written == 0 || written >= size) {
        return std::nullopt;
    }
    shortPath.resize(written);
    return convert(shortPath);
}

std::optional<std::string> knownFolder(const KNOWNFOLDERID& id) {
    PWSTR wide = nullptr;
    std::optional<std::string> path;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &wide))) {
        path = ansiPath(wide);
    }
    // Freed on failure too, as the API asks.
    ::CoTaskMemFree(wide);
    return path;
}

std::optional<std::string> environmentFolder(const wchar_t* name) {
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size <= 1) {
        return std::nullopt;
    }
    std::wstring wide(size, L'\0');
    const DWORD written = ::GetEnvironmentVariableW(name, wide.data(), size);
    if (written == 0 || written >= size) {
        return std::nullopt;
    }
    wide.resize(written);
    return ansiPath(wide);
}

// The folder ending in the separator, from the API or else the variable; empty when neither
// knows it.
std::string folderOf(const KNOWNFOLDERID& id, const wchar_t* variable) {
    std::optional<std::string> path = knownFolder(id);
    if (!path) {
        path = environmentFolder(variable);
    }
    return path ? joinPath(*path, "") : std::string();
}

}  // namespace

UserFolders currentUserFolders() {
    UserFolders folders;
    folders.localAppData = folderOf(FOLDERID_LocalAppData, L"LOCALAPPDATA");
    for (const auto& [id, variable] : {std::pair{&FOLDERID_ProgramFiles, L"ProgramFiles"},
                                       std::pair{&FOLDERID_ProgramFilesX86, L"ProgramFiles(x86)"},
                                       std::pair{&FOLDERID_Windows, L"SystemRoot"}}) {
        std::string folder = folderOf(*id, variable);
        // On 32-bit Windows both Program Files are one.
        if (!folder.empty() &&
            std::find(folders.redirectedFolders.begin(), folders.redirectedFolders.end(), folder) ==
                folders.redirectedFolders.end()) {
            folders.redirectedFolders.push_back(std::move(folder));
        }
    }
    return folders;
}

}  // namespace quorvane::common

#endif  // _WIN32
