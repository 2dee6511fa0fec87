/*
 * Works on paths, names and the clock without touching the disk. Paths are split and joined at "/"
 * or the platform's separator, names are compared, matched and ordered with ASCII case ignored,
 * and the time is given as a plain count. The functions share no state and can be called in any
 * order.
 */
#include "common/file_system.h"

#include <algorithm>
#include <chrono>

#include "common/ascii.h"

namespace quorvane::common {

std::string joinPath(std::string folder, std::string_view name) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != kPathSeparator) {
        folder += kPathSeparator;
    }
    folder += name;
    return folder;
}

namespace {

bool isSeparator(char c) {
    return c == '/' || c == kPathSeparator;
}

}  // namespace

// Works backwards past trailing separators, the last name, then the separators before it: "a/b//"
// gives "a". A bare name or a path of separators alone gives an empty string, while "/a" keeps its
// root, "/".
std::string folderOf(std::string_view path) {
    std::size_t end = path.size();
    while (end > 0 && isSeparator(path[end - 1])) {
        --end;
    }
    while (end > 0 && !isSeparator(path[end - 1])) {
        --end;
    }
    if (end == 0) {
        return {};
    }
    std::size_t folderEnd = end;
    while (folderEnd > 0 && isSeparator(path[folderEnd - 1])) {
        --folderEnd;
    }
    if (folderEnd == 0) {
        return std::string(path.substr(0, 1));
    }
#ifdef _WIN32
    // "C:" alone would mean the drive's current folder, so "C:\x" gives "C:\" with its separator.
    if (folderEnd == 2 && path[1] == ':') {
        return std::string(path.substr(0, 3));
    }
#endif
    return std::string(path.substr(0, folderEnd));
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

bool matchesPattern(std::string_view name, std::string_view pattern) {
    // Greedy match with one backtrack point: on a mismatch, let the last "*" swallow one more
    // byte. Linear in practice and never worse than name × pattern.
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starPattern = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || asciiLower(pattern[p]) == asciiLower(name[n]))) {
            ++p;
            ++n;
        } else if (starPattern != std::string_view::npos) {
            // Matching "abcbc" against "a*bc", the star first swallows nothing and "bc" matches
            // too early; it then grows to "bc", and the final "bc" matches.
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, so "a" fits "a**"; a "?" left over still needs a byte.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool listingOrderLess(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // Compared as unsigned upper case: bytes from 0x80 sort after ASCII, and "_" after the
        // letters, so "ab" comes before "a_".
        const auto x = static_cast<unsigned char>(asciiUpper(a[i]));
        const auto y = static_cast<unsigned char>(asciiUpper(b[i]));
        if (x != y) {
            return x < y;
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    // Names differing only in case are ordered by their raw bytes, "A" before "a", so only
    // identical names tie.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

// Wall-clock nanoseconds, as removeStaleTemporaries compares them with files' modification stamps.
std::int64_t clockNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace quorvane::common
