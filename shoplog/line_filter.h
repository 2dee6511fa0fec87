#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "shoplog/shop_log.h"

// Which log lines a typed filter text shows.
namespace quorvane::shoplog {

// Shows the lines that contain a text, ignoring letter case as Windows-1252 pairs its letters
// (A-Z, À-Þ but ×, and Š, Œ, Ž, Ÿ with a-z, à-þ, š, œ, ž, ÿ; every other byte only matches
// itself); an empty text shows every line.
class LineFilter {
  public:
    // Shows every line.
    LineFilter() = default;
    // Shows the lines that contain text (Windows-1252 bytes).
    explicit LineFilter(std::string_view text);
    // Shows no line, not even an empty one: the filter of a typed text that no log can hold, as
    // one with a character that Windows-1252 does not have.
    static LineFilter matchingNoLine();

    // True for the filter that shows every line.
    bool empty() const { return text_.empty() && !matchesNoLine_; }
    // The text in small letters; empty for matchingNoLine().
    const std::string& text() const { return text_; }

    bool matches(std::string_view line) const;

    // Appends to `to` the lines [first, last) of `from` that the filter shows, as
    // ShopLog::appendLines does (notices stay notices, and they are shown when they match too).
    void appendMatching(const ShopLog& from, std::size_t first, std::size_t last,
                        ShopLog& to) const;

  private:
    // The first place in [begin, end) where the text stands, or end.
    const char* find(const char* begin, const char* end) const;
    bool matchesAt(const char* at) const;

    std::string text_;
    bool matchesNoLine_ = false;
    // The two bytes each of the first and the last byte of text_ stands for.
    unsigned char first_[2] = {0, 0};
    unsigned char last_[2] = {0, 0};
};

}  // namespace quorvane::shoplog
