// Numeric values of the field reader: an optional sign and decimal digits, with an optional
// decimal point and an optional exponent (E, D or Q in either case, then an optionally signed
// integer). The form is checked here before anything is converted, so that words such as
// "inf" or "nan", or a "1e" without exponent digits, never reach the conversion.
#pragma once

#include <cstdint>
#include <string_view>

namespace chg {

enum class conv { ok, syntax, range };

// A decimal digit; an int, so that the end of the input (-1) is none.
constexpr bool is_digit(int ch) {
  return ch >= '0' && ch <= '9';
}

// An integer value; a real form is converted as a real and cut toward zero. Values outside
// the signed 32-bit range are a range failure.
conv to_int(std::string_view token, std::int32_t& v);

// A real value, rounded to the nearest double; beyond the range of a double is a range failure.
conv to_real(std::string_view token, double& v);

}  // namespace chg
