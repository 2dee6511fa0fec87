#include "common/file_save.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "common/ascii.h"
#include "common/file_system.h"
#include "common/folder_listing.h"

namespace quorvane::common {

namespace {

// Longer than any save takes, so that a temporary still being written stays.
constexpr auto kStaleAfter = std::chrono::minutes(1);

// True for name + ".<16 hex digits>.tmp".
bool isTemporaryOf(std::string_view entry, std::string_view name) {
    constexpr std::string_view kSuffix = ".tmp";
    constexpr std::size_t kHexDigits = 16;
    if (entry.size() != name.size() + 1 + kHexDigits + kSuffix.size() || !entry.starts_with(name) ||
        entry[name.size()] != '.' || !entry.ends_with(kSuffix)) {
        return false;
    }
    const std::string_view digits = entry.substr(name.size() + 1, kHexDigits);
    return std::all_of(digits.begin(), digits.end(), [](char c) {
        return (c >= '0' && c <= '9') || (asciiLower(c) >= 'a' && asciiLower(c) <= 'f');
    });
}

}  // namespace

void removeStaleTemporaries(const std::string& path) {
    try {
        const std::string folder = folderOf(path);
        const std::string name =
            path.substr(path.find_last_of(std::string("/") + kPathSeparator) + 1);
        const auto oldest = clockNow() - std::chrono::nanoseconds(kStaleAfter).count();
        for (const FolderEntry& entry : readFolder(folder)) {
            // The stamp below tells a regular file; a name that is no temporary needs no look.
            if (!isTemporaryOf(entry.name, name)) {
                continue;
            }
            const std::string temporary = joinPath(folder, entry.name);
            const FileStamp stamp = fileStamp(temporary);
            if (stamp.exists && stamp.modified < oldest) {
                std::error_code ignored;
                std::filesystem::remove(pathOfSystemBytes(temporary), ignored);
            }
        }
    } catch (const std::exception&) {
        // Leftovers wait for the next save.
    }
}

}  // namespace quorvane::common
