#include "shoplog/figures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace quorvane::shoplog {

namespace {

constexpr std::size_t kFieldWidth = 100;

// The characters of a UTF-8 text: every byte that does not continue a sequence.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

// The magnitude's decimal digits after both rounding stages, without leading zeros ("0" for
// zero).
std::string roundedDigits(long double magnitude) {
    // glibc prints the exact value rounded to nearest: d.ddddddddddddddddde+x, 18 digits. The
    // decimal point is the C library locale's, which QApplication sets to the user's (a German
    // one prints a comma): only the digits are taken.
    char printed[64];
    std::snprintf(printed, sizeof printed, "%.17Le", magnitude);
    std::string mantissa;
    const char* at = printed;
    for (; *at != 'e' && *at != '\0'; ++at) {
        if (*at >= '0' && *at <= '9') {
            mantissa.push_back(*at);
        }
    }
    const int exponent = *at == 'e' ? std::atoi(at + 1) : 0;

    // mantissa holds d0 d1 ... d17 with the decimal point after d(exponent).
    std::string whole;
    bool roundUp = false;
    if (exponent < 0) {
        whole = "0";
        roundUp = exponent == -1 && mantissa[0] >= '5';
    } else {
        const auto wholeLength = static_cast<std::size_t>(exponent) + 1;
        if (wholeLength >= mantissa.size()) {
            whole = mantissa + std::string(wholeLength - mantissa.size(), '0');
        } else {
            whole = mantissa.substr(0, wholeLength);
            // Halves go away from zero: the first dropped digit alone decides.
            roundUp = mantissa[wholeLength] >= '5';
        }
    }
    if (roundUp) {
        std::size_t i = whole.size();
        while (i > 0 && whole[i - 1] == '9') {
            whole[--i] = '0';
        }
        if (i == 0) {
            whole.insert(whole.begin(), '1');
        } else {
            ++whole[i - 1];
        }
    }
    const std::size_t first = whole.find_first_not_of('0');
    return first == std::string::npos ? "0" : whole.substr(first);
}

std::string padded(const std::string& number, std::size_t characters) {
    std::string text;
    // The count comes from the caller because number.size() would count a multi-byte separator
    // more than once. Text of 100 characters or more gets no padding and is not cut.
    if (characters < kFieldWidth) {
        text.assign(kFieldWidth - characters, ' ');
    }
    text += number;
    text += kCreditsUnit;
    return text;
}

}  // namespace

Figures computeFigures(std::int64_t total, int orgTax) {
    const auto t = static_cast<long double>(total);
    const auto p = static_cast<long double>(orgTax);
    Figures figures;
    figures.income = t;
    figures.orgShare = (t * p) / 100.0L;
    figures.profit = (1.0L - p / 100.0L) * t;
    return figures;
}

std::string formatFigure(long double value, std::string_view separator) {
    if (std::isnan(value)) {
        return padded("NAN", 3);
    }
    if (std::isinf(value)) {
        return value < 0 ? padded("-INF", 4) : padded("INF", 3);
    }
    const std::string digits = roundedDigits(std::fabs(value));
    // The sign waits for the rounded digits, so -0.4 shows as 0 and -0.5 as -1.
    const bool negative = std::signbit(value) && digits != "0";

    std::string number;
    if (negative) {
        number.push_back('-');
    }
    // Subtracting 1 keeps the lead at one to three digits: 1234567 gives two groups and a lead of
    // 1, while 123456 gives one group and a lead of 3, with no separator in front.
    const std::size_t groups = (digits.size() - 1) / 3;
    const std::size_t lead = digits.size() - groups * 3;
    number.append(digits, 0, lead);
    for (std::size_t i = lead; i < digits.size(); i += 3) {
        number.append(separator);
        number.append(digits, i, 3);
    }
    const std::size_t characters =
        (negative ? 1 : 0) + digits.size() + groups * characterCount(separator);
    return padded(number, characters);
}

}  // namespace quorvane::shoplog
