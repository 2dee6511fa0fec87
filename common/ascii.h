#pragma once

#include <string>
#include <string_view>

// Case in names and keys is ASCII case only: the program's names, sections and keys are ASCII,
// and other bytes of Windows-1252 or of the system compare as they stand.
namespace quorvane::common {

// 'A' to 'Z' as 'a' to 'z'; every other byte as it is.
constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// 'a' to 'z' as 'A' to 'Z'; every other byte as it is.
constexpr char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The text with asciiLower applied to every byte.
inline std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = asciiLower(c);
    }
    return lower;
}

}  // namespace quorvane::common
