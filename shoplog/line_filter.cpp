#include "shoplog/line_filter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

// As in shop_log.cpp: SSE2 where it is there, a portable loop finding the same places otherwise.
#if defined(__SSE2__) && !defined(QUORVANE_SHOPLOG_PORTABLE)
#define QUORVANE_LINE_FILTER_SSE2 1
#include <emmintrin.h>
#endif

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

// The line that holds the byte at offset, among the lines [from, count) (the first of them
// starts at or before offset, and the end of the last lies after it).
std::size_t lineHolding(const ShopLog& log, std::size_t from, std::size_t count,
                        std::size_t offset) {
    std::size_t low = from;
    std::size_t high = from + 1;
    // Hits are often in the next lines: look close first, then wider.
    for (std::size_t step = 1; high < count && log.lineStart(high) <= offset; step *= 2) {
        low = high;
        high = low + step;
    }
    if (high > count) {
        high = count;
    }
    while (high - low > 1) {
        const std::size_t mid = low + (high - low) / 2;
        if (log.lineStart(mid) <= offset) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return low;
}

}  // namespace

unsigned char foldCase(unsigned char c) {
    return kFold[c];
}

std::string foldCase(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) {
        c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
    }
    return folded;
}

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

bool LineFilter::matches(std::string_view line) const {
    const char* end = line.data() + line.size();
    return text_.empty() || find(line.data(), end) != end;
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
#ifdef QUORVANE_LINE_FILTER_SSE2
    // Sixteen places at a time: where both the first and the last byte of the text stand at the
    // right distance, in either case; only those places are compared in full.
    const __m128i first0 = _mm_set1_epi8(static_cast<char>(first_[0]));
    const __m128i first1 = _mm_set1_epi8(static_cast<char>(first_[1]));
    const __m128i last0 = _mm_set1_epi8(static_cast<char>(last_[0]));
    const __m128i last1 = _mm_set1_epi8(static_cast<char>(last_[1]));
    for (; lastStart - at >= 15; at += 16) {
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + length - 1));
        const __m128i heads =
            _mm_or_si128(_mm_cmpeq_epi8(head, first0), _mm_cmpeq_epi8(head, first1));
        const __m128i tails =
            _mm_or_si128(_mm_cmpeq_epi8(tail, last0), _mm_cmpeq_epi8(tail, last1));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(heads, tails)));
             mask != 0; mask &= mask - 1) {
            const char* const candidate = at + std::countr_zero(mask);
            if (matchesAt(candidate)) {
                return candidate;
            }
        }
    }
#endif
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
    if (first >= count) {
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
        line = lineHolding(from, line, count, static_cast<std::size_t>(hit - base));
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
