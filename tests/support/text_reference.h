#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Text operations that the tests and fuzzers read and filter shop logs with the plain way, to
// compare the program's reading with. Literal patterns, matched with regard to case; none fails
// on any input. Not part of the program.
namespace quorvane::testing {

// Deletes every non-overlapping match of pattern in one left-to-right pass; the result is not
// searched again. An empty pattern never matches.
std::string removeAll(std::string_view text, std::string_view pattern);

// Removes the matches in place, the same way as removeAll; returns the new length of text.
std::size_t removeAllInPlace(char* text, std::size_t length, std::string_view pattern);

// The leftmost run of one or more ASCII digits, as long as it goes; nullopt when text has none.
std::optional<std::string_view> firstDigitRun(std::string_view text);

// Windows-1252 text in small letters, as that code page pairs its letters: A-Z, À-Þ but ×, and
// Š, Œ, Ž, Ÿ become a-z, à-þ, š, œ, ž, ÿ; every other byte stays as it is.
std::string lowerWindows1252(std::string_view text);

}  // namespace quorvane::testing
