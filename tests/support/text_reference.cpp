#include "tests/support/text_reference.h"

#include <algorithm>

namespace quorvane::testing {

namespace {

// True when pattern stands in text at position at, compared byte by byte.
bool standsAt(std::string_view text, std::size_t at, std::string_view pattern) {
    if (at + pattern.size() > text.size()) {
        return false;
    }
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (text[at + i] != pattern[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

// A plain walk over the bytes, on purpose unlike the program's search with find, so that the
// two can disagree.
std::string removeAll(std::string_view text, std::string_view pattern) {
    std::string result;
    std::size_t at = 0;
    while (at < text.size()) {
        if (!pattern.empty() && standsAt(text, at, pattern)) {
            at += pattern.size();
        } else {
            result += text[at++];
        }
    }
    return result;
}

std::size_t removeAllInPlace(char* text, std::size_t length, std::string_view pattern) {
    const std::string removed = removeAll(std::string_view(text, length), pattern);
    std::copy(removed.begin(), removed.end(), text);
    return removed.size();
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
