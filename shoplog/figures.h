#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The three money figures and their display text.
namespace quorvane::shoplog {

// Income, org share and profit of one total at one org-tax percentage.
struct Figures {
    long double income = 0;
    long double orgShare = 0;
    long double profit = 0;
};

// income = t, org share = (t * p) / 100, profit = (1 - p / 100) * t, each on its own, in 80-bit
// long double.
Figures computeFigures(std::int64_t total, int orgTax);

// What every figure's text ends in.
inline constexpr std::string_view kCreditsUnit = " Credits";

// The value rounded to 18 significant digits, then to a whole number with halves away from
// zero; grouped in threes by separator (one character, possibly several bytes, or empty);
// right-aligned in 100 characters; followed by kCreditsUnit. "-" stands directly before the first
// digit; zero has no sign. Infinity and NaN show as "INF", "-INF" and "NAN". The result is UTF-8
// when separator is.
std::string formatFigure(long double value, std::string_view separator);

}  // namespace quorvane::shoplog
