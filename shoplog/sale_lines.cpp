#include "shoplog/sale_lines.h"

#include <bit>
#include <cstring>

#include "shoplog/byte_scan.h"

namespace quorvane::shoplog {

namespace {

// The first occurrence of pattern in [begin, end), or end. Markup starts with '<', which is
// rare in sale text, so memchr does most of the work.
const char* findMarkup(const char* begin, const char* end, std::string_view pattern) {
    const char* at = begin;
    while (static_cast<std::size_t>(end - at) >= pattern.size()) {
        at = static_cast<const char*>(std::memchr(at, pattern.front(), end - at));
        if (at == nullptr || static_cast<std::size_t>(end - at) < pattern.size()) {
            return end;
        }
        if (std::memcmp(at, pattern.data(), pattern.size()) == 0) {
            return at;
        }
        ++at;
    }
    return end;
}

// Copies [from, from + length) to to (to <= from, overlap allowed) with every match of pattern
// removed in one left-to-right pass; returns the length written. Neither markup overlaps itself,
// so the matches are exactly the occurrences in the source.
std::size_t moveRemoving(char* to, const char* from, std::size_t length, std::string_view pattern) {
    const char* read = from;
    const char* end = from + length;
    char* write = to;
    for (;;) {
        const char* match = findMarkup(read, end, pattern);
        const auto keep = static_cast<std::size_t>(match - read);
        if (write != read && keep != 0) {
            std::memmove(write, read, keep);
        }
        write += keep;
        if (match == end) {
            return static_cast<std::size_t>(write - to);
        }
        read = match + pattern.size();
    }
}

// Writes the line [from, from + length) cleaned to `to` (to <= from, overlap allowed): the
// opening markup removed over the whole line, then the closing markup over what is left;
// returns the length written.
std::size_t cleanText(char* to, const char* from, std::size_t length) {
    const std::size_t opened = moveRemoving(to, from, length, kOpenMarkup);
    return moveRemoving(to, to, opened, kCloseMarkup);
}

bool endsLine(char c) {
    return c == '\n' || c == '\r' || c == '\0';
}

// The end of the line whose text goes on at `at`: its break, the NUL ending the text, or end.
const char* findLineEnd(const char* at, const char* end) {
    at = findStopByte(at, end);
    while (at < end && *at == '<') {
        at = findStopByte(at + 1, end);
    }
    return at;
}

constexpr std::string_view kLargestInt = "2147483647";

// How many bytes after the opening markup the common line's text is looked for in.
constexpr std::size_t kLook = 64;

// As lineValue, known to this file alone, so that the packing can have it inline.
Number valueOf(const char* begin, const char* end, std::optional<std::string>& badNumber) {
    const char* digits = findDigit(begin, end);
    if (digits == end) {
        return {0, false};
    }
    const char* runEnd = digitRunEnd(digits, end);
    const auto length = static_cast<std::size_t>(runEnd - digits);
    if (kWordScan && length <= 8 && end - digits >= 8) {
        return {word::digitsValue(word::load(digits), length), true};
    }
    const char* significant = digits;
    while (significant < runEnd && *significant == '0') {
        ++significant;
    }
    const std::string_view value(significant, static_cast<std::size_t>(runEnd - significant));
    if (value.size() > kLargestInt.size() ||
        (value.size() == kLargestInt.size() && value > kLargestInt)) {
        if (!badNumber) {
            badNumber.emplace(digits, runEnd);
        }
        return {0, true};
    }
    std::int64_t number = 0;
    for (char c : value) {
        number = number * 10 + (c - '0');
    }
    return {number, true};
}

// As lineValue, quicker on a text that starts with its price, as the game writes them.
Number saleValue(const char* text, std::size_t length, std::optional<std::string>& badNumber) {
    // A run of up to eight digits at the start is read in one word when the text goes on after
    // it.
    if (kWordScan && length >= 9) {
        if (const std::optional<std::uint32_t> price = word::leadingRunValue(text)) {
            return {*price, true};
        }
    }
    return valueOf(text, text + length, badNumber);
}

bool startsWith(const char* at, const char* limit, std::string_view text) {
    return static_cast<std::size_t>(limit - at) >= text.size() &&
           std::memcmp(at, text.data(), text.size()) == 0;
}

// True when the closing markup starts at `at` and the line ends right after it.
bool closesLine(const char* at, const char* limit) {
    const char* after = at + kCloseMarkup.size();
    return startsWith(at, limit, kCloseMarkup) && (after == limit || endsLine(*after));
}

// The closing markup and the break after it, compared in one go.
constexpr std::string_view kCloseAndCrLf = "</div>\r\n";
constexpr std::string_view kCloseAndLf = "</div>\n";
static_assert(kCloseAndCrLf.starts_with(kCloseMarkup) && kCloseAndLf.starts_with(kCloseMarkup));

// The length of the break after a closing markup at `at`, when a CR LF or an LF follows it
// within [at, limit); 0 otherwise.
std::size_t breakAfterClosing(const char* at, const char* limit) {
    if (startsWith(at, limit, kCloseAndCrLf)) {
        return 2;
    }
    if (startsWith(at, limit, kCloseAndLf)) {
        return 1;
    }
    return 0;
}

// A line of the common shape: one sale wrapped in the markup, the opening markup first, the
// closing markup right before its CR LF or LF, and no other '<' or break, the text within the
// 64 bytes after the opening markup.
struct CommonLine {
    const char* text;
    const char* textEnd;
    // The start of the next line.
    const char* next;
};

// The line at `line` when it has the common shape, found in one look at the 64 bytes after the
// opening markup; nullopt for any other line.
std::optional<CommonLine> findCommonLine(const char* line, const char* limit) {
    if (static_cast<std::size_t>(limit - line) < kOpenMarkup.size() + kLook ||
        std::memcmp(line, kOpenMarkup.data(), kOpenMarkup.size()) != 0) {
        return std::nullopt;
    }
    const char* const text = line + kOpenMarkup.size();
    const std::uint64_t stops = stopCandidates(text);
    if (stops == 0) {
        return std::nullopt;
    }
    const char* const textEnd = text + std::countr_zero(stops);
    const std::size_t breakLength = breakAfterClosing(textEnd, limit);
    if (breakLength == 0) {
        return std::nullopt;
    }
    return CommonLine{text, textEnd, textEnd + kCloseMarkup.size() + breakLength};
}

// Where a packing pass goes on after a line: the next raw byte, whether the pass stops there
// (at the limit, or at the NUL byte that ends the text), and whether a NUL byte ended it.
struct NextLine {
    const char* at;
    bool stop;
    bool ended;
};

// The first byte after the break at lineEnd (CR LF counts as one).
const char* afterBreak(const char* lineEnd, char lineBreak, const char* limit) {
    const char* at = lineEnd + 1;
    if (lineBreak == '\r' && at < limit && *at == '\n') {
        ++at;
    }
    return at;
}

// Where the cleaned text of a line other than the common one is, and where the line ends: its
// break, the NUL byte that ends the text, or the limit.
struct CleanedLine {
    const char* text;
    const char* textEnd;
    const char* lineEnd;
};

// The line at `line`, which has markup at markupAt other than a closing markup at its end,
// cleaned by the exact removal of each markup in one pass, in order, and written to `to`.
CleanedLine cleanMarkupInside(char* to, const char* line, const char* markupAt, const char* limit) {
    const char* const lineEnd = findLineEnd(markupAt + 1, limit);
    const std::size_t length = cleanText(to, line, static_cast<std::size_t>(lineEnd - line));
    return {to, to + length, lineEnd};
}

// The line at `line`, not of the common shape, cleaned: where it stands, or written to `to`
// when markup had to be taken out of its middle.
CleanedLine cleanOtherLine(char* to, const char* line, const char* limit) {
    const char* const text =
        startsWith(line, limit, kOpenMarkup) ? line + kOpenMarkup.size() : line;
    const char* const textEnd = findStopByte(text, limit);
    if (textEnd == limit || *textEnd != '<') {
        return {text, textEnd, textEnd};
    }
    if (closesLine(textEnd, limit)) {
        return {text, textEnd, textEnd + kCloseMarkup.size()};
    }
    return cleanMarkupInside(to, line, textEnd, limit);
}

// What packing one line gave: the end of what was written, the line's number, and where the
// pass goes on.
struct PackedLine {
    char* out;
    Number number;
    NextLine next;
};

// Packs raw sale lines into the log's buffer, one at a time: each cleaned of the markup,
// followed by '\n', its end noted in starts and its value counted. Every packed line and its '\n'
// fit in place of the raw line and its break, so the lines can be written over the raw text as
// it is read; no byte is written ahead of the reading.
//
// A line takes one of three ways, which all give what removing every opening markup and then
// every closing markup gives: the common line (packCommonLine), a line whose only markup is an
// opening one at its start and a closing one at its end (the plain way in cleanOtherLine), and
// any other line (cleanMarkupInside).
class SalePacker {
  public:
    // Packs into the buffer that starts at base; room is the end of its capacity when the raw
    // lines lie in another buffer, null when they are packed over themselves.
    SalePacker(const char* base, const char* room, std::vector<std::size_t>& starts,
               std::optional<std::string>& badNumber)
        : base_(base), room_(room), starts_(starts), badNumber_(badNumber) {}

    // Packs a line of the common shape to out.
    PackedLine packCommonLine(char* out, const CommonLine& line) {
        const auto length = static_cast<std::size_t>(line.textEnd - line.text);
        const Number number = saleValue(line.text, length, badNumber_);
        const char* const copyLimit = room_ == nullptr ? line.text : room_;
        if (copyLimit - out >= static_cast<std::ptrdiff_t>(kLook) && length <= kLook) {
            // Far enough behind the reading, or from another buffer into enough room, to copy
            // all 64 bytes in one go; what lies beyond the text is overwritten later or left
            // unused.
            std::memcpy(out, line.text, kLook);
        } else {
            std::memmove(out, line.text, length);
        }
        return {endLine(out + length), number, {line.next, false, false}};
    }

    // Packs any other line to out: the common line's near misses, lines with other markup, an
    // empty line, the last line without a break.
    PackedLine packOtherLine(char* out, const char* line, const char* limit) {
        const CleanedLine cleaned = cleanOtherLine(out, line, limit);
        const char* const lineEnd = cleaned.lineEnd;
        // Read before the '\n' below may overwrite it.
        const char lineBreak = lineEnd < limit ? *lineEnd : '\0';
        const bool ended = lineEnd < limit && lineBreak == '\0';
        if (ended && lineEnd == line) {
            return {out, {0, false}, {line, true, true}};
        }
        // Counted before the move: the bytes just read are faster to scan than those written.
        const Number number = valueOf(cleaned.text, cleaned.textEnd, badNumber_);
        const auto length = static_cast<std::size_t>(cleaned.textEnd - cleaned.text);
        if (out != cleaned.text && length != 0) {
            std::memmove(out, cleaned.text, length);
        }
        out = endLine(out + length);
        if (ended || lineEnd == limit) {
            return {out, number, {lineEnd, true, ended}};
        }
        return {out, number, {afterBreak(lineEnd, lineBreak, limit), false, false}};
    }

  private:
    // Writes the '\n' that ends the line at `at` and notes where the next starts.
    char* endLine(char* at) {
        *at++ = '\n';
        starts_.push_back(static_cast<std::size_t>(at - base_));
        return at;
    }

    const char* const base_;
    const char* const room_;
    std::vector<std::size_t>& starts_;
    std::optional<std::string>& badNumber_;
};

// Takes every markup out of [begin, end), bytes that follow those given before, in one pass,
// and hands what is left to emit(from, size); a markup begun at the end is held in held (its
// size in heldSize) until the next bytes tell.
template <typename Emit>
void removeMarkup(std::string_view markup, char* held, std::size_t& heldSize, const char* begin,
                  const char* end, Emit&& emit) {
    const char* at = begin;
    while (at < end) {
        if (heldSize == 0) {
            const auto* open =
                static_cast<const char*>(std::memchr(at, '<', static_cast<std::size_t>(end - at)));
            const char* const stop = open == nullptr ? end : open;
            if (stop != at) {
                emit(at, static_cast<std::size_t>(stop - at));
            }
            if (open == nullptr) {
                return;
            }
            held[heldSize++] = '<';
            at = open + 1;
        } else if (*at == markup[heldSize]) {
            held[heldSize++] = *at++;
            if (heldSize == markup.size()) {
                heldSize = 0;
            }
        } else {
            // No markup after all; the byte at `at` is looked at again, as the start of another.
            emit(held, heldSize);
            heldSize = 0;
        }
    }
}

}  // namespace

char* LineCleaner::take(const char* begin, const char* end, char* out) {
    removeMarkup(kOpenMarkup, opening_, openingSize_, begin, end,
                 [&](const char* from, std::size_t size) {
                     removeMarkup(kCloseMarkup, closing_, closingSize_, from, from + size,
                                  [&](const char* kept, std::size_t length) {
                                      std::memmove(out, kept, length);
                                      out += length;
                                  });
                 });
    return out;
}

char* LineCleaner::finish(char* out) {
    // A markup begun at the line's end is none: its bytes stay, and are looked at for the
    // closing markup as any others.
    char opening[kOpenMarkup.size()];
    const std::size_t openingSize = openingSize_;
    std::memcpy(opening, opening_, openingSize);
    openingSize_ = 0;
    removeMarkup(kCloseMarkup, closing_, closingSize_, opening, opening + openingSize,
                 [&](const char* kept, std::size_t length) {
                     std::memcpy(out, kept, length);
                     out += length;
                 });
    std::memcpy(out, closing_, closingSize_);
    out += closingSize_;
    closingSize_ = 0;
    return out;
}

char* LineCleaner::unsettled(char* out) const {
    LineCleaner ended = *this;
    return ended.finish(out);
}

Number lineValue(const char* begin, const char* end, std::optional<std::string>& badNumber) {
    return valueOf(begin, end, badNumber);
}

PackedSales packSaleLines(char* base, const char* room, char* out, const char* read,
                          const char* limit, std::vector<std::size_t>& starts,
                          std::optional<std::string>& badNumber) {
    SalePacker packer(base, room, starts, badNumber);
    // Kept here rather than in the packer or the log, whose members every byte written might
    // alias.
    std::int64_t sum = 0;
    std::size_t sales = 0;
    NextLine next{read, false, false};
    while (next.at < limit) {
        const std::optional<CommonLine> common = findCommonLine(next.at, limit);
        const PackedLine packed = common ? packer.packCommonLine(out, *common)
                                         : packer.packOtherLine(out, next.at, limit);
        out = packed.out;
        sum += packed.number.value;
        sales += packed.number.found;
        next = packed.next;
        if (next.stop) {
            break;
        }
    }
    return {out, next.at, next.ended, sum, sales};
}

}  // namespace quorvane::shoplog
