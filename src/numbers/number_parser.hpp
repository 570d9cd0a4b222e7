// The conversions of numeric values, from their scan (scan.hpp): integers of 32 bits, and reals
// to the nearest double by Clinger's fast path, the dump's own charge form directly, or the
// general conversion (std::from_chars where the library has it, else the exact conversion of
// decimal_to_double.hpp).
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "numbers/scan.hpp"

namespace chg {

// Converts the value `p` found at the start of `text` (a scan with a fault is a syntax
// failure). An integer form must fit in signed 32 bits; a real form is converted as a real
// and cut toward zero. A real is rounded to the nearest double; beyond the range of a double
// is a range failure. The target is set only on conv::ok.
conv to_int(std::string_view text, const number_parts& p, std::int32_t& v);
conv to_real(std::string_view text, const number_parts& p, double& v);

// Clinger's fast path: the value of a scan without a fault whose digits and power of ten are
// both exact doubles, with one multiplication or division; false where it does not apply.
// Charges are read once per atom line, and most are short decimals with a small power of ten.
bool fast_real(const number_parts& p, double& v);

// 10^22 = 2^22 * 5^22 with 5^22 < 2^53: the largest power of ten a double holds exactly.
constexpr std::int64_t max_exact_pow10 = 22;
inline constexpr double exact_pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
static_assert(std::size(exact_pow10) == max_exact_pow10 + 1);

// The fast path's one step: exact digits x times 10^e, e from -max_exact_pow10 to
// max_exact_pow10, as one multiplication or division of two exact doubles, rounded once and so
// to the nearest double. Inline: both fast conversions run once per atom line.
inline double scaled_by_pow10(double x, std::int64_t e) {
  return e < 0 ? x / exact_pow10[-e] : x * exact_pow10[e];
}

// The form in which the dump writes a charge: an optional '-', one digit, '.', five digits,
// 'e', a sign and two digits ("-8.47600e-01"), converted directly, without the scan: its six
// digits and a power of ten from -104 to 94 go through Clinger's fast path where that takes
// them (a power from -22 to 22), and so give the double the general conversion gives. Gives
// the bytes it took, or 0 where the text does not start with the form or the power is beyond
// the fast path's (the value then goes the general way); sets v only where it took the text.
// The caller judges the byte after it, as after a scan. Inline: it runs once per atom line.
std::size_t dump_form_real(std::string_view text, double& v);

// The same for a whole token: a token that holds more than its value is a syntax failure.
conv to_int(std::string_view token, std::int32_t& v);
conv to_real(std::string_view token, double& v);

// Whether the standard library converts text to a T with std::from_chars: libc++ 16 has none
// for double. A requires-expression rather than a feature-test macro, as a library may have
// the conversion without the macro, which also stands for to_chars.
template <class T>
concept library_converts = requires(const char* s, T& x) {
  std::from_chars(s, s, x);
};
inline constexpr bool has_library_real = library_converts<double>;

// The general conversion through std::from_chars, where the library has it (and there used by
// to_real), on the value `p` found at the start of `text` (without a fault); a value it finds
// out of range goes to the exact conversion (decimal_to_double.hpp), which tells an overflow
// from a value all but zero. Without std::from_chars, the exact conversion alone.
conv library_real(std::string_view text, const number_parts& p, double& v);

inline std::size_t dump_form_real(std::string_view text, double& v) {
  const char* s = text.data();
  std::size_t n = text.size();
  const bool negative = n != 0 && *s == '-';
  if (negative) ++s, --n;
  if (n < 11 || s[1] != '.' || s[7] != 'e' || (s[8] != '+' && s[8] != '-')) return 0;
  const unsigned d0 = digit_value(s[0]), d2 = digit_value(s[2]), d3 = digit_value(s[3]),
                 d4 = digit_value(s[4]), d5 = digit_value(s[5]), d6 = digit_value(s[6]),
                 e9 = digit_value(s[9]), e10 = digit_value(s[10]);
  if (d0 > 9 || d2 > 9 || d3 > 9 || d4 > 9 || d5 > 9 || d6 > 9 || e9 > 9 || e10 > 9) return 0;
  const std::int64_t e = std::int64_t{e9} * 10 + e10;
  const std::int64_t exponent = (s[8] == '-' ? -e : e) - 5;  // the digits as an integer
  if (exponent < -max_exact_pow10 || exponent > max_exact_pow10) return 0;
  const double x = scaled_by_pow10(
      static_cast<double>(((((d0 * 10 + d2) * 10 + d3) * 10 + d4) * 10 + d5) * 10 + d6), exponent);
  v = negative ? -x : x;
  return negative ? 12 : 11;
}

}  // namespace chg
