/*
 * Plain byte-wise text operations without shared state. Removal on a copy and removal in place run
 * through the same loop, so they cannot differ in what they match.
 */
#include "tests/support/text_reference.h"

#include <algorithm>
#include <cstring>

namespace quorvane::testing {

namespace {

// The position of the next match of pattern at or after from, or npos.
std::size_t findFrom(std::string_view text, std::string_view pattern, std::size_t from) {
    // find would match an empty pattern at from itself, so read would never advance and the
    // removal loop would not end.
    if (pattern.empty()) {
        return std::string_view::npos;
    }
    return text.find(pattern, from);
}

}  // namespace

std::string removeAll(std::string_view text, std::string_view pattern) {
    std::string result(text);
    result.resize(removeAllInPlace(result.data(), result.size(), pattern));
    return result;
}

// Each kept stretch between matches moves down to write. With "abXcdXe" and "X", write starts at 2
// and read at 3; "cd" moves to 2, "e" to 4, and 5 is returned. Bytes past that length are
// leftovers for the caller to cut off.
std::size_t removeAllInPlace(char* text, std::size_t length, std::string_view pattern) {
    const std::string_view whole(text, length);
    std::size_t match = findFrom(whole, pattern, 0);
    if (match == std::string_view::npos) {
        return length;
    }
    // Matches are found in the original bytes ahead of the write position, which only trails.
    std::size_t write = match;
    std::size_t read = match + pattern.size();
    while ((match = findFrom(whole, pattern, read)) != std::string_view::npos) {
        // memmove, since a stretch longer than the gap overlaps its destination.
        std::memmove(text + write, text + read, match - read);
        write += match - read;
        read = match + pattern.size();
    }
    std::memmove(text + write, text + read, length - read);
    return write + (length - read);
}

std::optional<std::string_view> firstDigitRun(std::string_view text) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto first = std::find_if(text.begin(), text.end(), isDigit);
    if (first == text.end()) {
        return std::nullopt;
    }
    const auto last = std::find_if_not(first, text.end(), isDigit);
    // A view into text, valid only as long as its bytes: "ab12c3" gives offset 2, length 2, "12".
    return text.substr(static_cast<std::size_t>(first - text.begin()),
                       static_cast<std::size_t>(last - first));
}

std::string lowerWindows1252(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        // Plain char may be signed, which would make bytes from 0x80 up negative and fail these
        // comparisons.
        const auto byte = static_cast<unsigned char>(c);
        // 0xD7 is the multiplication sign; adding 0x20 would turn it into the division sign, 0xF7.
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)) {
            c = static_cast<char>(byte + 0x20);
        } else if (byte == 0x8A || byte == 0x8C || byte == 0x8E) {
            c = static_cast<char>(byte + 0x10);
        } else if (byte == 0x9F) {
            c = static_cast<char>(0xFF);
        }
    }
    return lower;
}

}  // namespace quorvane::testing
