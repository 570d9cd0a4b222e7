#include "numbers/number_parser.hpp"

#include <charconv>
#include <string>

#include "common/limits.hpp"
#include "numbers/decimal_to_double.hpp"

namespace chg {

namespace {

// The bounds of Clinger's fast path: digits and a power of ten that are both exact doubles
// give the value with one multiplication or division, rounded once and so correctly.
// 10^15 < 2^53: any 15 significant digits are an exact double; 16 may not be.
constexpr std::size_t max_fast_digits = 15;

}  // namespace

bool fast_real(const number_parts& p, double& v) {
  // Both operands exact doubles, so that the one rounding is the correct one: the digits...
  if (p.digits > max_fast_digits) return false;
  // ...and the power of ten.
  if (p.exponent < -max_exact_pow10 || p.exponent > max_exact_pow10) return false;
  // The digits are exact: below 2^53.
  const double x =
      scaled_by_pow10(static_cast<double>(static_cast<std::int64_t>(p.mantissa)), p.exponent);
  v = p.negative ? -x : x;
  return true;
}

namespace {

// std::from_chars on the text with its exponent letter made 'e' and a leading '+' dropped,
// the form it takes. A template, so that a library without it never sees the call.
template <class T>
conv from_chars_real(std::string_view text, const number_parts& p, T& v) {
  if constexpr (library_converts<T>) {
    const std::string_view t = text.substr(0, p.length);
    char small[64];
    std::string large;
    char* s = small;
    if (t.size() > sizeof small) {
      large.resize(t.size());
      s = large.data();
    }
    std::size_t n = 0;
    for (char ch : t) {
      if (ch == '+' && n == 0) continue;
      s[n++] = is_exponent_letter(ch) ? 'e' : ch;
    }
    auto r = std::from_chars(s, s + n, v);
    if (r.ec == std::errc::result_out_of_range) return decimal_to_double(text, p, v);
    return r.ec == std::errc() && r.ptr == s + n ? conv::ok : conv::syntax;
  } else {
    return decimal_to_double(text, p, v);
  }
}

}  // namespace

conv to_int(std::string_view text, const number_parts& p, std::int32_t& v) {
  if (p.fault != form_fault::none) return conv::syntax;
  if (p.real) {
    double d = 0;
    conv r = to_real(text, p, d);
    if (r != conv::ok) return r;
    // Cut toward zero; the cut value must fit in 32 bits.
    if (!(d > -2147483649.0 && d < 2147483648.0)) return conv::range;
    v = static_cast<std::int32_t>(d);
    return conv::ok;
  }
  // The magnitude. A mantissa cut at max_mantissa_digits is at least 10^18: beyond it too.
  const auto limit = static_cast<std::uint64_t>(p.negative ? int32_max + 1 : int32_max);
  if (p.mantissa > limit) return conv::range;
  const auto m = static_cast<std::int64_t>(p.mantissa);
  v = static_cast<std::int32_t>(p.negative ? -m : m);
  return conv::ok;
}

conv library_real(std::string_view text, const number_parts& p, double& v) {
  return from_chars_real(text, p, v);
}

conv to_real(std::string_view text, const number_parts& p, double& v) {
  if (p.fault != form_fault::none) return conv::syntax;
  if (fast_real(p, v)) return conv::ok;
  // The library's conversion where it has one: faster on long texts than the exact one.
  return has_library_real ? library_real(text, p, v) : decimal_to_double(text, p, v);
}

conv to_int(std::string_view token, std::int32_t& v) {
  return to_int(token, scan_token(token), v);
}

conv to_real(std::string_view token, double& v) {
  return to_real(token, scan_token(token), v);
}

}  // namespace chg
