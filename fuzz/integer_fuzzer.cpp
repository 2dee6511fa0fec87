// The integer conversion on any text: it agrees with a plain reference on every text that the
// reference accepts, and throws the conversion error, with its exact message, on all others.
// The input is the text.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/integer.h"
#include "fuzz/check.h"

namespace {

using namespace quorvane::common;

bool isDigitOf(char c, int base) {
    const bool decimal = c >= '0' && c <= '9';
    const bool hex = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    return decimal || (base == 16 && hex);
}

// Spaces, a sign, "$", "x" or "0x" for hexadecimal, then digits of that base to the end.
std::optional<std::int32_t> referenceParseInteger(std::string_view text) {
    std::string_view rest = text;
    while (!rest.empty() && rest.front() == ' ') {
        rest.remove_prefix(1);
    }
    bool negative = false;
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    int base = 10;
    if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
        base = 16;
        rest.remove_prefix(1);
    } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
        base = 16;
        rest.remove_prefix(2);
    }
    if (rest.empty()) {
        return std::nullopt;
    }
    for (char c : rest) {
        if (!isDigitOf(c, base)) {
            return std::nullopt;
        }
    }
    while (rest.size() > 1 && rest.front() == '0') {
        rest.remove_prefix(1);
    }
    // Longer runs are out of range anyway; these fit strtoll without overflow.
    if (rest.size() > (base == 16 ? 9u : 11u)) {
        return std::nullopt;
    }
    const long long magnitude = std::strtoll(std::string(rest).c_str(), nullptr, base);
    const long long value = negative ? -magnitude : magnitude;
    if (value < INT32_MIN || value > INT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto expected = referenceParseInteger(text);
    try {
        const std::int32_t value = parseInteger(text);
        FUZZ_CHECK(expected.has_value());
        FUZZ_CHECK(value == *expected);
        FUZZ_CHECK(parseInteger(decimalText(value)) == value);
    } catch (const ConversionError& error) {
        FUZZ_CHECK(!expected.has_value());
        // what() ends at a NUL byte of the text, so the comparison does too.
        const std::string message = "'" + std::string(text) + "' is not a valid integer value";
        FUZZ_CHECK(std::string_view(error.what()) == message.c_str());
    }
    return 0;
}
