#include "dump/number_parser.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/arrays.hpp"

namespace chg {

namespace {

enum class form { integer, real, bad };

bool is_exponent(char ch) {
  return ch == 'e' || ch == 'E' || ch == 'd' || ch == 'D' || ch == 'q' || ch == 'Q';
}

form classify(std::string_view t) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && is_digit(t[i])) ++i, ++digits;
  bool real = false;
  if (i < n && t[i] == '.') {
    real = true;
    ++i;
    while (i < n && is_digit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return form::bad;
  if (i < n && is_exponent(t[i])) {
    real = true;
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < n && is_digit(t[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return form::bad;
  }
  if (i != n) return form::bad;
  return real ? form::real : form::integer;
}

// Converts a token of real form: the exponent letter becomes 'e' and a leading '+' goes, which
// is the form std::from_chars takes.
conv convert_real(std::string_view t, double& v) {
  char small[64];
  std::string large;
  char* p = small;
  if (t.size() > sizeof small) {
    large.resize(t.size());
    p = large.data();
  }
  std::size_t n = 0;
  for (char ch : t) {
    if (ch == '+' && n == 0) continue;
    p[n++] = is_exponent(ch) ? 'e' : ch;
  }
  auto r = std::from_chars(p, p + n, v);
  if (r.ec == std::errc::result_out_of_range) {
    // Either too large for a double, or so small that it is all but zero: strtod tells which,
    // and gives the nearest value in the second case.
    std::string s(p, n);
    double w = std::strtod(s.c_str(), nullptr);
    if (std::isinf(w)) return conv::range;
    v = w;
    return conv::ok;
  }
  return r.ec == std::errc() && r.ptr == p + n ? conv::ok : conv::syntax;
}

// Charges are read once per atom line: most are short decimals whose digits fit in 53 bits,
// with a small power of ten. Those convert exactly with one multiplication or division of two
// exact doubles (both operands exact, so the one rounding is the correct one); anything else
// takes the general path. Returns false where the fast path does not apply.
bool fast_real(std::string_view t, double& v) {
  static constexpr double pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  std::size_t i = 0;
  const std::size_t n = t.size();
  bool neg = false;
  if (i < n && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  std::uint64_t m = 0;
  int digits = 0;  // significant digits taken into m
  int scale = 0;   // the power of ten m is to be multiplied by
  std::size_t start = i;
  for (; i < n && is_digit(t[i]); ++i) {
    if (m == 0 && t[i] == '0') continue;
    if (++digits > 15) return false;
    m = m * 10 + static_cast<std::uint64_t>(t[i] - '0');
  }
  std::size_t mantissa_digits = i - start;
  if (i < n && t[i] == '.') {
    ++i;
    start = i;
    for (; i < n && is_digit(t[i]); ++i) {
      --scale;
      if (m == 0 && t[i] == '0') continue;
      if (++digits > 15) return false;
      m = m * 10 + static_cast<std::uint64_t>(t[i] - '0');
    }
    mantissa_digits += i - start;
  }
  if (mantissa_digits == 0) return false;
  if (i < n && is_exponent(t[i])) {
    ++i;
    bool eneg = false;
    if (i < n && (t[i] == '+' || t[i] == '-')) eneg = t[i++] == '-';
    if (i == n) return false;
    int e = 0;
    for (; i < n && is_digit(t[i]); ++i) {
      if (e > 1000) return false;
      e = e * 10 + (t[i] - '0');
    }
    scale += eneg ? -e : e;
  }
  if (i != n) return false;
  double x = static_cast<double>(m);  // exact: at most 15 digits
  if (m != 0) {
    if (scale < -22 || scale > 22) return false;
    x = scale < 0 ? x / pow10[-scale] : x * pow10[scale];
  }
  v = neg ? -x : x;
  return true;
}

}  // namespace

conv to_int(std::string_view t, std::int32_t& v) {
  switch (classify(t)) {
    case form::bad:
      return conv::syntax;
    case form::real: {
      double d = 0;
      conv r = convert_real(t, d);
      if (r != conv::ok) return r;
      // Cut toward zero; the cut value must fit in 32 bits.
      if (!(d > -2147483649.0 && d < 2147483648.0)) return conv::range;
      v = static_cast<std::int32_t>(d);
      return conv::ok;
    }
    case form::integer:
      break;
  }
  bool neg = t[0] == '-';
  if (t[0] == '+' || t[0] == '-') t.remove_prefix(1);
  std::int64_t m = 0;  // the magnitude, stopped once out of range
  for (char ch : t) {
    m = m * 10 + (ch - '0');
    if (m > int32_max + 1) return conv::range;  // room for -2147483648
  }
  if (neg) m = -m;
  if (m > int32_max) return conv::range;
  v = static_cast<std::int32_t>(m);
  return conv::ok;
}

conv to_real(std::string_view t, double& v) {
  if (fast_real(t, v)) return conv::ok;
  if (classify(t) == form::bad) return conv::syntax;
  return convert_real(t, v);
}

}  // namespace chg
