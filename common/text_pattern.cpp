#include "common/text_pattern.h"

namespace quorvane::common {

namespace {

// The position of the next match of pattern at or after from, or npos.
std::size_t findFrom(std::string_view text, std::string_view pattern, std::size_t from) {
    if (pattern.empty()) {
        return std::string_view::npos;
    }
    return text.find(pattern, from);
}

}  // namespace

void splitAt(std::string_view text, std::string_view pattern, std::vector<std::string>& pieces) {
    std::size_t start = 0;
    for (std::size_t match = findFrom(text, pattern, 0); match != std::string_view::npos;
         match = findFrom(text, pattern, start)) {
        pieces.emplace_back(text.substr(start, match - start));
        start = match + pattern.size();
    }
    pieces.emplace_back(text.substr(start));
}

}  // namespace quorvane::common
