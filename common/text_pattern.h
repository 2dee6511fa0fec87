#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Literal text patterns, matched with regard to case. None of these fails on any input.
namespace quorvane::common {

// Appends to pieces the parts of text between the non-overlapping matches of pattern, then the
// rest after the last match: k matches give k + 1 pieces, empty pieces included. An empty text
// gives one empty piece; an empty pattern never matches.
void splitAt(std::string_view text, std::string_view pattern, std::vector<std::string>& pieces);

// The same pieces as a fresh list.
std::vector<std::string> split(std::string_view text, std::string_view pattern);

// Deletes every non-overlapping match of pattern in one left-to-right pass; the result is not
// searched again. An empty pattern never matches.
std::string removeAll(std::string_view text, std::string_view pattern);

// Removes the matches in place, the same way as removeAll; returns the new length of text.
std::size_t removeAllInPlace(char* text, std::size_t length, std::string_view pattern);

// The leftmost run of one or more ASCII digits, as long as it goes; nullopt when text has none.
std::optional<std::string_view> firstDigitRun(std::string_view text);

}  // namespace quorvane::common
