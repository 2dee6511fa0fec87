#include "shoplog/line_filter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "shoplog/byte_scan.h"

namespace quorvane::shoplog {

namespace {

constexpr std::array<unsigned char, 256> makeFoldTable() {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = static_cast<unsigned char>(c);
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        table[c] = static_cast<unsigned char>(c + 0x20);
    }
    for (int c = 0xC0; c <= 0xDE; ++c) {
        if (c != 0xD7) {
            table[c] = static_cast<unsigned char>(c + 0x20);
        }
    }
    table[0x8A] = 0x9A;
    table[0x8C] = 0x9C;
    table[0x8E] = 0x9E;
    table[0x9F] = 0xFF;
    return table;
}

// Every byte in small letters, as Windows-1252 pairs its letters.
constexpr std::array<unsigned char, 256> kFold = makeFoldTable();

// The capital letter whose small letter is c; c itself when there is none.
unsigned char capitalOf(unsigned char c) {
    for (int other = 0; other < 256; ++other) {
        if (other != c && kFold[other] == c) {
            return static_cast<unsigned char>(other);
        }
    }
    return c;
}

// The text in small letters.
std::string foldCase(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
    }
    return folded;
}

}  // namespace

LineFilter::LineFilter(std::string_view text) : text_(foldCase(text)) {
    if (!text_.empty()) {
        const auto first = static_cast<unsigned char>(text_.front());
        const auto last = static_cast<unsigned char>(text_.back());
        first_[0] = first;
        first_[1] = capitalOf(first);
        last_[0] = last;
        last_[1] = capitalOf(last);
    }
}

LineFilter LineFilter::matchingNoLine() {
    LineFilter filter;
    filter.matchesNoLine_ = true;
    return filter;
}

bool LineFilter::matches(std::string_view line) const {
    const char* end = line.data() + line.size();
    return !matchesNoLine_ && (text_.empty() || find(line.data(), end) != end);
}

bool LineFilter::matchesAt(const char* at) const {
    // The first and the last byte are known to match.
    for (std::size_t i = 1; i + 1 < text_.size(); ++i) {
        if (kFold[static_cast<unsigned char>(at[i])] != static_cast<unsigned char>(text_[i])) {
            return false;
        }
    }
    return true;
}

const char* LineFilter::find(const char* begin, const char* end) const {
    const std::size_t length = text_.size();
    if (length == 0 || static_cast<std::size_t>(end - begin) < length) {
        return end;
    }
    // The last place the text may start at.
    const char* const lastStart = end - length;
    const char* at = begin;
    // Sixteen places at a time: where both the first and the last byte of the text stand at the
    // right distance, in either case; only those places are compared in full.
    for (; lastStart - at >= 15; at += 16) {
        for (unsigned places = textCandidates(at, length, first_, last_); places != 0;
             places &= places - 1) {
            const char* const candidate = at + std::countr_zero(places);
            if (matchesAt(candidate)) {
                return candidate;
            }
        }
    }
    const auto first = static_cast<unsigned char>(text_.front());
    const auto last = static_cast<unsigned char>(text_.back());
    for (; at <= lastStart; ++at) {
        if (kFold[static_cast<unsigned char>(at[0])] == first &&
            kFold[static_cast<unsigned char>(at[length - 1])] == last && matchesAt(at)) {
            return at;
        }
    }
    return end;
}

void LineFilter::appendMatching(const ShopLog& from, std::size_t first, std::size_t last,
                                ShopLog& to) const {
    const std::size_t count = std::min(last, from.lineCount());
    if (first >= count || matchesNoLine_) {
        return;
    }
    if (text_.empty()) {
        to.appendLines(from, first, count);
        return;
    }
    // No line holds a line break.
    if (text_.find('\n') != std::string::npos) {
        return;
    }
    const char* const base = from.bytes().data();
    const char* const end = base + from.lineStart(count);
    // Lines that match one after another are copied as one run.
    std::size_t runStart = 0;
    std::size_t runEnd = 0;
    std::size_t line = first;
    const char* at = base + from.lineStart(first);
    while (at < end) {
        const char* const hit = find(at, end);
        if (hit == end) {
            break;
        }
        line = from.lineAt(static_cast<std::size_t>(hit - base), line);
        if (line != runEnd || runStart == runEnd) {
            to.appendLines(from, runStart, runEnd);
            runStart = line;
        }
        runEnd = ++line;
        at = base + from.lineStart(line);
    }
    to.appendLines(from, runStart, runEnd);
}

}  // namespace quorvane::shoplog
