#pragma once

#include <string_view>

namespace quorvane::common {

// True when text holds CR or LF. A file of lines, as the settings file is, cannot hold such a
// text in one line: it would come back cut, followed by a stray line.
inline bool holdsLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace quorvane::common
