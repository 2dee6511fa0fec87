#pragma once

#include <string>
#include <string_view>
#include <vector>

// Literal text patterns, matched with regard to case. None of these fails on any input.
namespace quorvane::common {

// Appends to pieces the parts of text between the non-overlapping matches of pattern, then the
// rest after the last match: k matches give k + 1 pieces, empty pieces included. An empty text
// gives one empty piece; an empty pattern never matches.
void splitAt(std::string_view text, std::string_view pattern, std::vector<std::string>& pieces);

}  // namespace quorvane::common
