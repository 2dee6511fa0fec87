#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvane::common {

// The conversion error; what() is "'<text>' is not a valid integer value".
class ConversionError : public std::runtime_error {
  public:
    explicit ConversionError(std::string_view text);
};

// Reads a signed 32-bit integer: optional leading spaces, an optional sign, then decimal digits
// or hexadecimal digits after "$", "x" or "0x" (either case), and nothing after them: the forms
// of Delphi's StrToInt, which settings files may hold. Throws ConversionError with the whole
// text for anything else, or for a value outside the range.
std::int32_t parseInteger(std::string_view text);

// Plain decimal text, a minus sign only for negative values.
std::string decimalText(std::int64_t value);

// The value as 16 lowercase hexadecimal digits, with leading zeros.
std::string hexText(std::uint64_t value);

}  // namespace quorvane::common
