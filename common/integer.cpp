/*
 * Converts text to 32-bit integers and integers to text. parseInteger moves one index forward over
 * spaces, sign and base prefix, then gathers the digits as a 64-bit magnitude and applies the sign
 * last. Each refusal throws a ConversionError built from the whole text.
 */
#include "common/integer.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace quorvane::common {

namespace {

std::string conversionMessage(std::string_view text) {
    std::string message = "'";
    message += text;
    message += "' is not a valid integer value";
    return message;
}

int digitValue(char c, int base) {
    // Starts above both bases in use, so a character that is no digit fails the final test. "a"
    // gives 10, which passes for base 16 and yields -1 for base 10.
    int value = 99;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    return value < base ? value : -1;
}

}  // namespace

ConversionError::ConversionError(std::string_view text)
    : std::runtime_error(conversionMessage(text)) {}

std::int32_t parseInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Catches texts without a digit, such as "", "-" or "0x"; a lone "0" has not been taken for a
    // prefix and goes on.
    if (i == text.size()) {
        throw ConversionError(text);
    }
    // One past the largest magnitude, so the test below also admits -2147483648.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0) {
            throw ConversionError(text);
        }
        magnitude = magnitude * base + digit;
        // Tested after each digit, so the magnitude stays at most 2147483648 before the next step
        // and cannot overflow 64 bits, however long the text.
        if (magnitude > kLimit) {
            throw ConversionError(text);
        }
    }
    // "-2147483648" is accepted, "2147483648" is not.
    if (!negative && magnitude == kLimit) {
        throw ConversionError(text);
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

std::string decimalText(std::int64_t value) {
    return std::to_string(value);
}

std::string hexText(std::uint64_t value) {
    constexpr std::size_t kDigits = 16;
    char digits[kDigits];
    const char* end = std::to_chars(digits, digits + kDigits, value, 16).ptr;
    const auto length = static_cast<std::size_t>(end - digits);
    // 255 converts to "ff", so 14 zeros go in front.
    return std::string(kDigits - length, '0') + std::string(digits, length);
}

}  // namespace quorvane::common
