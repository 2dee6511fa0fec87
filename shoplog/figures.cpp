#include "shoplog/figures.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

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
    // The exact value rounded to nearest, d.ddddddddddddddddde+x with 18 digits, without the C
    // library's locale: a German desktop's decimal comma must not land among the digits.
    char printed[64];
    const auto end = std::to_chars(printed, printed + sizeof printed, magnitude,
                                   std::chars_format::scientific, 17)
                         .ptr;
    const std::string_view text(printed, static_cast<std::size_t>(end - printed));
    const std::size_t mark = text.find('e');
    std::string mantissa;
    for (char c : text.substr(0, mark)) {
        if (c != '.') {
            mantissa.push_back(c);
        }
    }
    int exponent = 0;
    if (mark != std::string_view::npos) {
        const char* digits = text.data() + mark + 1;
        if (*digits == '+') {
            ++digits;  // from_chars takes a minus sign only
        }
        std::from_chars(digits, end, exponent);
    }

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
    const bool negative = std::signbit(value) && digits != "0";

    std::string number;
    if (negative) {
        number.push_back('-');
    }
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
