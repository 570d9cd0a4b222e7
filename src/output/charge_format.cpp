#include "output/charge_format.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace chg {
namespace {

// The text right-aligned in the column, or asterisks where it is wider.
void put_aligned(char* out, const char* text, std::size_t n) {
  if (n > static_cast<std::size_t>(charge_width)) {
    std::memset(out, '*', charge_width);
    return;
  }
  std::memset(out, ' ', charge_width - n);
  std::memcpy(out + (charge_width - n), text, n);
}

// a x 10^6 rounded to an integer, an exact tie to the even one, for 0 <= a < 2^17. With
// a = m x 2^(e - 53) (m below 2^53), a x 10^6 = m x 5^6 x 2^(e - 47): the product m x 5^6, of up
// to 67 bits, is taken in two halves, and shifted right by 47 - e, 30 to 70 places.
std::uint64_t millionths(double a) {
  if (a < 0x1p-24) return 0;  // far below half a millionth: no shift beyond 70
  int e = 0;
  const auto m = static_cast<std::uint64_t>(std::ldexp(std::frexp(a, &e), 53));
  const std::uint64_t hi = (m >> 32) * 15625, lo = (m & 0xffffffffu) * 15625;
  // The product shifted right by 29, and whether the 29 bits dropped hold a one.
  const std::uint64_t t = (hi << 3) + (lo >> 29);
  const bool dropped = (lo & ((std::uint64_t{1} << 29) - 1)) != 0;
  const int s = 47 - e - 29;  // 1 to 41
  const std::uint64_t n = t >> s;
  const bool half = ((t >> (s - 1)) & 1) != 0;
  const bool above = dropped || (t & ((std::uint64_t{1} << (s - 1)) - 1)) != 0;
  return n + (half && (above || n % 2 == 1) ? 1 : 0);
}

// Whether the standard library formats a T with std::to_chars: libstdc++ 10 has it for
// integers only. A requires-expression rather than a feature-test macro, as for from_chars.
template <class T>
concept library_formats = requires(char* s, T x) {
  std::to_chars(s, s, x, std::chars_format::fixed, 6);
};

template <class T>
void put_fixed(char* out, T q) {
  if constexpr (library_formats<T>) {
    // Not a number and infinities, which no charge the dump gives is, the same whatever the
    // library: libc++ writes a signalling NaN as "nan(snan)".
    if (!std::isfinite(q)) {
      put_charge_own_rounding(out, q);
      return;
    }
    // A negative zero is a zero; to_chars would print its sign.
    if (q == 0) q = 0;
    // DBL_MAX has 309 integer digits: room for any double in fixed form.
    char text[400];
    auto r = std::to_chars(text, text + sizeof text, q, std::chars_format::fixed, 6);
    if (r.ec != std::errc()) {
      std::memset(out, '*', charge_width);
      return;
    }
    put_aligned(out, text, static_cast<std::size_t>(r.ptr - text));
  } else {
    put_charge_own_rounding(out, q);
  }
}

}  // namespace

void put_charge(char* out, double q) {
  put_fixed(out, q);
}

void put_charge_own_rounding(char* out, double q) {
  const bool negative = std::signbit(q) && q != 0;  // a negative zero is a zero
  if (!std::isfinite(q)) {
    // As printf writes them, and to_chars of libstdc++.
    const char* word = std::isnan(q) ? "-nan" : "-inf";
    if (!negative) ++word;
    put_aligned(out, word, std::strlen(word));
    return;
  }
  const double a = std::fabs(q);
  if (!(a < 1e5)) {  // 100000.000000 is 13 characters
    std::memset(out, '*', charge_width);
    return;
  }
  std::uint64_t n = millionths(a);
  char text[charge_width + 2];
  char* p = text + sizeof text;
  for (int k = 0; k < 6; ++k, n /= 10) *--p = static_cast<char>('0' + n % 10);
  *--p = '.';
  do {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  if (negative) *--p = '-';
  put_aligned(out, p, static_cast<std::size_t>(text + sizeof text - p));
}

}  // namespace chg
