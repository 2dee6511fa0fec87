#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// The byte scans of the shop-log reader and its filter: where a line's text stops, where its
// digits are and what they are worth, where a filter's text may stand. Each comes in a portable
// form and, where the machine has them, in a form that reads 16 bytes (SSE2) or 8 bytes (a
// little-endian word) at a time and gives the same result. The names in quorvane::shoplog itself
// pick the form the reader is built with. They are defined here rather than in a source file, as
// they run once a line or more, and a call costs about as much as they do.
namespace quorvane::shoplog {

// The bytes a sale line's text stops at: the breaks, the start of markup, the end of the text.
inline bool isStopByte(char c) {
    return c == '\n' || c == '\r' || c == '<' || c == '\0';
}

// An ASCII digit; bytes above 0x7F never are.
inline bool isDigit(char c) {
    return static_cast<unsigned char>(c - '0') < 10;
}

// The digit scans read a word at a time where the first byte in memory is its lowest.
inline constexpr bool kWordScan = std::endian::native == std::endian::little;

namespace portable {

// The first stop byte in [begin, end), or end.
inline const char* findStopByte(const char* begin, const char* end) {
    const char* at = begin;
    while (at < end && !isStopByte(*at)) {
        ++at;
    }
    return at;
}

// A bit for every one of the 64 bytes from `at` on that may stop a sale's text: '<' and every
// byte up to CR, which takes in the breaks and NUL (and a few control bytes, which the caller
// tells apart). Bit i stands for at[i]; all 64 bytes must be readable.
inline std::uint64_t stopCandidates(const char* at) {
    std::uint64_t stops = 0;
    for (int i = 0; i < 64; ++i) {
        const auto c = static_cast<unsigned char>(at[i]);
        if (c <= '\r' || c == '<') {
            stops |= std::uint64_t{1} << i;
        }
    }
    return stops;
}

// The first ASCII digit in [begin, end), or end.
inline const char* findDigit(const char* begin, const char* end) {
    const char* at = begin;
    while (at < end && !isDigit(*at)) {
        ++at;
    }
    return at;
}

// The end of the digit run that starts at begin: the first byte in [begin, end) that is not a
// digit, or end.
inline const char* digitRunEnd(const char* begin, const char* end) {
    const char* at = begin;
    while (at < end && isDigit(*at)) {
        ++at;
    }
    return at;
}

// A bit for each of the 16 places from `at` on where a text of `length` bytes (at least 1) may
// stand: its first byte there is first[0] or first[1], and its last byte, at + length - 1, is
// last[0] or last[1]. Bit i stands for at + i; the bytes up to at + 15 + length - 1 must be
// readable.
inline unsigned textCandidates(const char* at, std::size_t length, const unsigned char first[2],
                               const unsigned char last[2]) {
    unsigned places = 0;
    for (int i = 0; i < 16; ++i) {
        const auto head = static_cast<unsigned char>(at[i]);
        const auto tail = static_cast<unsigned char>(at[i + length - 1]);
        if ((head == first[0] || head == first[1]) && (tail == last[0] || tail == last[1])) {
            places |= 1u << i;
        }
    }
    return places;
}

}  // namespace portable

#ifdef __SSE2__
namespace sse2 {

// As portable::findStopByte; the bytes after the last whole 16 are left to it.
inline const char* findStopByte(const char* begin, const char* end) {
    const char* at = begin;
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i markup = _mm_set1_epi8('<');
    const __m128i nul = _mm_setzero_si128();
    for (; end - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i found = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeed), _mm_cmpeq_epi8(bytes, carriageReturn)),
            _mm_or_si128(_mm_cmpeq_epi8(bytes, markup), _mm_cmpeq_epi8(bytes, nul)));
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(found)); mask != 0) {
            return at + std::countr_zero(mask);
        }
    }
    return portable::findStopByte(at, end);
}

// As portable::stopCandidates.
inline std::uint64_t stopCandidates(const char* at) {
    std::uint64_t stops = 0;
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i markup = _mm_set1_epi8('<');
    for (int block = 0; block < 4; ++block) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * block));
        // A byte is at most CR when the smaller of it and CR, unsigned, is itself.
        const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, carriageReturn), bytes);
        const __m128i found = _mm_or_si128(low, _mm_cmpeq_epi8(bytes, markup));
        stops |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(found))} << (16 * block);
    }
    return stops;
}

// As portable::textCandidates.
inline unsigned textCandidates(const char* at, std::size_t length, const unsigned char first[2],
                               const unsigned char last[2]) {
    const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + length - 1));
    const __m128i heads =
        _mm_or_si128(_mm_cmpeq_epi8(head, _mm_set1_epi8(static_cast<char>(first[0]))),
                     _mm_cmpeq_epi8(head, _mm_set1_epi8(static_cast<char>(first[1]))));
    const __m128i tails =
        _mm_or_si128(_mm_cmpeq_epi8(tail, _mm_set1_epi8(static_cast<char>(last[0]))),
                     _mm_cmpeq_epi8(tail, _mm_set1_epi8(static_cast<char>(last[1]))));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(heads, tails)));
}

}  // namespace sse2
#endif

// Eight bytes at a time as one little-endian word: byte i of the text is bits 8i to 8i + 7.
// Only where kWordScan holds.
namespace word {

inline constexpr std::uint64_t kOnes = 0x0101010101010101u;
inline constexpr std::uint64_t kHighBits = kOnes * 0x80;

// The eight bytes from `at` on.
inline std::uint64_t load(const char* at) {
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The top bit of every byte of word that is an ASCII digit: its low seven bits lie between
// '/' and ':' and its top bit is clear. No carry crosses a byte.
inline std::uint64_t digitBytes(std::uint64_t word) {
    const std::uint64_t low = word & (kOnes * 0x7F);
    const std::uint64_t belowColon = kOnes * (127 + ':') - low;
    const std::uint64_t aboveSlash = low + kOnes * (127 - '/');
    return belowColon & aboveSlash & ~word & kHighBits;
}

// The value of the first `digits` bytes of word (1 to 8), each an ASCII digit, the first the
// most significant.
inline std::uint32_t digitsValue(std::uint64_t word, std::size_t digits) {
    // Shifting the digits to the top leaves zeros before them, and the low nibble of an ASCII
    // digit is its value; then pairs, quads and the whole are combined in three multiplications.
    word = (word << (8 * (8 - digits))) & (kOnes * 0x0F);
    word = (word * (10 * 256 + 1)) >> 8 & 0x00FF00FF00FF00FFu;
    word = (word * (100 * 65536 + 1)) >> 16 & 0x0000FFFF0000FFFFu;
    word = (word * (10000 * 4294967296u + 1)) >> 32;
    return static_cast<std::uint32_t>(word);
}

// The value of the digit run that starts at `at` when it ends within the eight bytes from there
// or right after them; nullopt when at[0] is no digit or the run goes on past at[8]. The nine
// bytes from `at` on must be readable.
inline std::optional<std::uint32_t> leadingRunValue(const char* at) {
    const std::uint64_t bytes = load(at);
    const std::uint64_t digits = digitBytes(bytes);
    if ((digits & 0x80) == 0) {
        return std::nullopt;
    }
    if (const std::uint64_t others = ~digits & kHighBits; others != 0) {
        return digitsValue(bytes, static_cast<std::size_t>(std::countr_zero(others) / 8));
    }
    if (!isDigit(at[8])) {
        return digitsValue(bytes, 8);
    }
    return std::nullopt;
}

// As portable::findDigit; the bytes after the last whole word are left to it.
inline const char* findDigit(const char* begin, const char* end) {
    const char* at = begin;
    for (; end - at >= 8; at += 8) {
        if (const std::uint64_t digits = digitBytes(load(at)); digits != 0) {
            return at + std::countr_zero(digits) / 8;
        }
    }
    return portable::findDigit(at, end);
}

// As portable::digitRunEnd; the bytes after the last whole word are left to it.
inline const char* digitRunEnd(const char* begin, const char* end) {
    const char* at = begin;
    for (; end - at >= 8; at += 8) {
        if (const std::uint64_t others = ~digitBytes(load(at)) & kHighBits; others != 0) {
            return at + std::countr_zero(others) / 8;
        }
    }
    return portable::digitRunEnd(at, end);
}

}  // namespace word

// The forms the reader and the filter are built with: the only place that chooses. SSE2 is there
// on every x86-64; the build option QUORVANE_SHOPLOG_PORTABLE takes the portable scans instead,
// so that they can be tried on such a machine too.
#if defined(__SSE2__) && !defined(QUORVANE_SHOPLOG_PORTABLE)
namespace picked = sse2;
#else
namespace picked = portable;
#endif

inline const char* findStopByte(const char* begin, const char* end) {
    return picked::findStopByte(begin, end);
}
inline std::uint64_t stopCandidates(const char* at) {
    return picked::stopCandidates(at);
}
inline unsigned textCandidates(const char* at, std::size_t length, const unsigned char first[2],
                               const unsigned char last[2]) {
    return picked::textCandidates(at, length, first, last);
}

inline const char* findDigit(const char* begin, const char* end) {
    if constexpr (kWordScan) {
        return word::findDigit(begin, end);
    } else {
        return portable::findDigit(begin, end);
    }
}

inline const char* digitRunEnd(const char* begin, const char* end) {
    if constexpr (kWordScan) {
        return word::digitRunEnd(begin, end);
    } else {
        return portable::digitRunEnd(begin, end);
    }
}

}  // namespace quorvane::shoplog
