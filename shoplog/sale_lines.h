#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Sale lines as the game writes them and as the window shows them: where a raw line ends, the
// markup taken out of it, and the value of its first number. The shop-log container packs its
// lines with these.
namespace quorvane::shoplog {

inline constexpr std::string_view kOpenMarkup = "<div indent=wrapped>";
inline constexpr std::string_view kCloseMarkup = "</div>";

// The first digit run of a line's cleaned text: its value, and whether there is one (a sale).
// Two registers, so that counting the sales costs the packing no memory.
struct Number {
    std::int64_t value;
    bool found;
};

// The first digit run of [begin, end); a value of 0 when there is none. A run too large to count
// (above 2147483647) is noted in badNumber, the first one only, and counts 0.
Number lineValue(const char* begin, const char* end, std::optional<std::string>& badNumber);

// Where a packing pass stopped and what it counted.
struct PackedSales {
    // The end of what was written.
    char* out;
    // The first raw byte not consumed.
    const char* next;
    // A NUL byte ended the text at next.
    bool ended;
    // The sum of the lines' values, and how many of them hold a number.
    std::int64_t sum;
    std::size_t sales;
};

// Packs the raw sale lines [read, limit) into the buffer that starts at base, from out on: each
// cleaned (every opening markup removed, then every closing markup from what is left), followed
// by '\n', with the offset after that '\n' from base pushed onto starts, and its value counted
// (a run too large noted in badNumber as lineValue does). CR LF, LF and CR each end a line; a NUL
// byte ends the text. Every line but a last one at limit ends in a break inside [read, limit).
// In place when room is null (out <= read: every packed line fits in place of its raw line, so no
// byte is written ahead of the reading); otherwise the raw lines lie in another buffer and room
// is the end of base's capacity. Throws what starts' growth throws.
PackedSales packSaleLines(char* base, const char* room, char* out, const char* read,
                          const char* limit, std::vector<std::size_t>& starts,
                          std::optional<std::string>& badNumber);

// The cleaning of one line whose raw bytes come in pieces, as a log's last line does while the
// game writes it: for the bytes so far, taken as a whole line, the text packSaleLines gives
// (every opening markup removed, then every closing markup from what is left), in two parts:
// the bytes that no later byte changes, and after them at most kMostUnsettled bytes, a markup
// begun at the end that later bytes may complete and take away. Both markups begin with their
// only '<', so a markup can only begin at a '<', and a piece is cleaned without looking back.
class LineCleaner {
  public:
    static constexpr std::size_t kMostUnsettled = kOpenMarkup.size() + kCloseMarkup.size() - 2;

    // Cleans [begin, end), bytes of the line (no break, no NUL) after those given before: writes
    // the cleaned bytes they settle to out, which has room for end - begin + kMostUnsettled
    // bytes, and returns the end of what it wrote. out may be begin itself, or lie before it,
    // while nothing is unsettled.
    char* take(const char* begin, const char* end, char* out);
    // Writes the unsettled bytes, as they show while the line ends here, to out (room for
    // kMostUnsettled) and returns the end of what it wrote.
    char* unsettled(char* out) const;
    // Ends the line: writes the unsettled bytes to out as unsettled does, and settles them.
    char* finish(char* out);

    // Alike when the same later bytes clean alike: the markup begun at the end is the same.
    friend bool operator==(const LineCleaner& a, const LineCleaner& b) {
        return std::string_view(a.opening_, a.openingSize_) ==
                   std::string_view(b.opening_, b.openingSize_) &&
               std::string_view(a.closing_, a.closingSize_) ==
                   std::string_view(b.closing_, b.closingSize_);
    }

  private:
    // The raw bytes at the end that begin an opening markup.
    char opening_[kOpenMarkup.size()] = {};
    std::size_t openingSize_ = 0;
    // The bytes at the end, with the opening markups taken out, that begin a closing markup.
    char closing_[kCloseMarkup.size()] = {};
    std::size_t closingSize_ = 0;
};

}  // namespace quorvane::shoplog
