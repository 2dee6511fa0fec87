// The figure text for any long double of the figures' range (|v| <= 1e19): right-aligned in 100
// characters (or longer, unpadded), then " Credits"; digits in groups of three; "-" only right
// before the first digit and never for zero; the number equal to a plain reference of the
// two-stage rounding. Also the three figures of any 64-bit total at any org tax 0 ... 100.
//
// Input: a separator choice, a mode, then either the ten bytes of an 80-bit long double or a
// total and an org tax.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "shoplog/figures.h"

namespace {

using namespace quorvane::shoplog;

constexpr std::string_view kSeparators[] = {",", ".", "", "'", "\xC2\xA0", "\xE2\x80\xAF"};
constexpr std::string_view kUnit = " Credits";
constexpr long double kRange = 1e19L;

std::size_t utf8Characters(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

// |value| rounded to 18 significant digits by printf, then to a whole number, halves away from
// zero, as decimal digits.
std::string referenceDigits(long double value) {
    char printed[64];
    std::snprintf(printed, sizeof printed, "%.17Le", std::fabs(value));
    // d.ddddddddddddddddde±x: the 18 digits as one integer, scaled by 10^(x - 17).
    std::uint64_t mantissa = 0;
    const char* at = printed;
    for (; *at != 'e'; ++at) {
        if (*at != '.') {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(*at - '0');
        }
    }
    const int scale = std::atoi(at + 1) - 17;
    unsigned __int128 whole = mantissa;
    if (scale >= 0) {
        for (int i = 0; i < scale; ++i) {
            whole *= 10;
        }
    } else if (scale < -18) {
        // Below 10^18 / 10^19 = 0.1: rounds to zero.
        whole = 0;
    } else {
        std::uint64_t divisor = 1;
        for (int i = 0; i < -scale; ++i) {
            divisor *= 10;
        }
        whole = mantissa / divisor + (2 * (mantissa % divisor) >= divisor ? 1 : 0);
    }
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(whole % 10)));
        whole /= 10;
    } while (whole != 0);
    return digits;
}

// Checks the form of text and returns its number with sign and without separators.
std::string checkForm(std::string_view text, std::string_view separator) {
    FUZZ_CHECK(text.ends_with(kUnit));
    text.remove_suffix(kUnit.size());
    const std::size_t start = text.find_first_not_of(' ');
    FUZZ_CHECK(start != std::string_view::npos);
    const std::string_view number = text.substr(start);
    const std::size_t characters = utf8Characters(number);
    FUZZ_CHECK(characters >= 100 ? start == 0 : start + characters == 100);

    std::string_view rest = number;
    std::string plain;
    if (rest.starts_with('-')) {
        plain.push_back('-');
        rest.remove_prefix(1);
    }
    bool first = true;
    while (true) {
        const std::size_t end = separator.empty() ? std::string_view::npos : rest.find(separator);
        const std::string_view group = rest.substr(0, end);
        FUZZ_CHECK(!group.empty() && group.find_first_not_of("0123456789") == std::string::npos);
        FUZZ_CHECK(first ? (separator.empty() || group.size() <= 3) : group.size() == 3);
        first = false;
        plain += group;
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + separator.size());
    }
    return plain;
}

void checkFigure(long double value, std::string_view separator) {
    const std::string text = formatFigure(value, separator);
    const std::string digits = referenceDigits(value);
    const bool negative = value < 0 && digits != "0";
    FUZZ_CHECK(checkForm(text, separator) == (negative ? "-" : "") + digits);
}

// Any of the ten bytes' encodings that the x87 unit takes as a number: the explicit integer bit
// is set exactly when the exponent is not zero.
long double valueFromBits(const std::uint8_t (&bits)[10]) {
    std::uint8_t fixed[sizeof(long double)] = {};
    std::memcpy(fixed, bits, sizeof bits);
    const bool exponentZero = fixed[8] == 0 && (fixed[9] & 0x7F) == 0;
    fixed[7] = exponentZero ? (fixed[7] & 0x7F) : (fixed[7] | 0x80);
    long double value;
    std::memcpy(&value, fixed, sizeof value);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string_view separator =
        kSeparators[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kSeparators) - 1)];
    if (input.ConsumeBool()) {
        std::uint8_t bits[10] = {};
        input.ConsumeData(bits, sizeof bits);
        long double value = valueFromBits(bits);
        if (std::isnan(value)) {
            FUZZ_CHECK(formatFigure(value, separator) == std::string(97, ' ') + "NAN Credits");
            return 0;
        }
        if (std::isinf(value)) {
            const std::string expected = value < 0 ? std::string(96, ' ') + "-INF Credits"
                                                   : std::string(97, ' ') + "INF Credits";
            FUZZ_CHECK(formatFigure(value, separator) == expected);
            return 0;
        }
        if (std::fabs(value) > kRange) {
            // Into the range, keeping the bits of the mantissa.
            int exponent = 0;
            const long double fraction = std::frexp(value, &exponent);
            value = std::ldexp(fraction, exponent % 64);
        }
        checkFigure(value, separator);
        return 0;
    }
    const auto total = input.ConsumeIntegral<std::int64_t>();
    const int orgTax = input.ConsumeIntegralInRange(0, 100);
    const Figures figures = computeFigures(total, orgTax);
    FUZZ_CHECK(figures.income == static_cast<long double>(total));
    for (long double figure : {figures.income, figures.orgShare, figures.profit}) {
        FUZZ_CHECK(std::fabs(figure) <= kRange);
        checkFigure(figure, separator);
    }
    // Below 10^18 the first rounding keeps every digit, so the income is the total exactly.
    if (total > -1000000000000000000 && total < 1000000000000000000) {
        FUZZ_CHECK(checkForm(formatFigure(figures.income, ""), "") == std::to_string(total));
    }
    return 0;
}
