#include "numbers/decimal_to_double.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace chg {

namespace {

// A nonnegative integer in 32-bit limbs, least significant first, without a leading zero
// limb. The largest the conversion makes has 2663 bits: the digits are below 10^801 < 2^2661
// (800 and the sticky one), the largest denominator is 5^1124 < 2^2610 (for 10^-1124, the
// sticky digit's place under a value just above 10^-324), and the numerator is shifted to at
// most 53 bits above the denominator.
struct big {
  static constexpr std::size_t capacity = 96;  // 3072 bits
  std::array<std::uint32_t, capacity> limb{};
  std::size_t size = 0;
};

std::size_t bits(const big& x) {
  if (x.size == 0) return 0;
  return 32 * (x.size - 1) + static_cast<std::size_t>(std::bit_width(x.limb[x.size - 1]));
}

void trim(big& x) {
  while (x.size != 0 && x.limb[x.size - 1] == 0) --x.size;
}

// x = x * m + a.
void mul_add(big& x, std::uint32_t m, std::uint32_t a) {
  std::uint64_t carry = a;
  for (std::size_t i = 0; i < x.size; ++i) {
    const std::uint64_t t = std::uint64_t{x.limb[i]} * m + carry;
    x.limb[i] = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  if (carry != 0) x.limb[x.size++] = static_cast<std::uint32_t>(carry);
}

// x = x * 5^e, 13 factors at a time: 5^13 is the largest power of 5 below 2^32.
void mul_pow5(big& x, unsigned e) {
  static constexpr std::uint32_t pow5[] = {1,       5,        25,        125,       625,
                                           3125,    15625,    78125,     390625,    1953125,
                                           9765625, 48828125, 244140625, 1220703125};
  for (; e >= 13; e -= 13) mul_add(x, pow5[13], 0);
  mul_add(x, pow5[e], 0);
}

// x = x * 2^s.
void shl(big& x, std::size_t s) {
  if (x.size == 0) return;
  const std::size_t w = s / 32;
  const unsigned r = static_cast<unsigned>(s % 32);
  if (r == 0) {
    std::copy_backward(x.limb.begin(), x.limb.begin() + static_cast<std::ptrdiff_t>(x.size),
                       x.limb.begin() + static_cast<std::ptrdiff_t>(x.size + w));
  } else {
    x.limb[x.size + w] = x.limb[x.size - 1] >> (32 - r);
    for (std::size_t i = x.size - 1; i > 0; --i) {
      x.limb[i + w] = (x.limb[i] << r) | (x.limb[i - 1] >> (32 - r));
    }
    x.limb[w] = x.limb[0] << r;
    ++x.size;
  }
  std::fill_n(x.limb.begin(), w, 0u);
  x.size += w;
  trim(x);
}

int compare(const big& a, const big& b) {
  if (a.size != b.size) return a.size < b.size ? -1 : 1;
  for (std::size_t i = a.size; i-- > 0;) {
    if (a.limb[i] != b.limb[i]) return a.limb[i] < b.limb[i] ? -1 : 1;
  }
  return 0;
}

// a = a - b, for a >= b.
void sub(big& a, const big& b) {
  std::uint32_t borrow = 0;
  for (std::size_t i = 0; i < a.size; ++i) {
    const std::uint64_t t = std::uint64_t{a.limb[i]} - (i < b.size ? b.limb[i] : 0u) - borrow;
    a.limb[i] = static_cast<std::uint32_t>(t);
    borrow = static_cast<std::uint32_t>(t >> 63);
  }
  trim(a);
}

// a = a + b.
void add(big& a, const big& b) {
  std::uint64_t carry = 0;
  const std::size_t n = std::max(a.size, b.size);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t t =
        std::uint64_t{i < a.size ? a.limb[i] : 0u} + (i < b.size ? b.limb[i] : 0u) + carry;
    a.limb[i] = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  a.size = n;
  if (carry != 0) a.limb[a.size++] = static_cast<std::uint32_t>(carry);
}

// x = x * m, in two halves of 32 bits.
void mul64(big& x, std::uint64_t m) {
  big high = x;
  mul_add(high, static_cast<std::uint32_t>(m >> 32), 0);
  shl(high, 32);
  mul_add(x, static_cast<std::uint32_t>(m), 0);
  add(x, high);
}

// The 64 bits of x from bit s up.
std::uint64_t bits_from(const big& x, std::size_t s) {
  const std::size_t w = s / 32;
  const unsigned o = static_cast<unsigned>(s % 32);
  auto at = [&](std::size_t i) -> std::uint64_t { return i < x.size ? x.limb[i] : 0u; };
  const std::uint64_t low = at(w) | at(w + 1) << 32;
  return o == 0 ? low : low >> o | at(w + 2) << (64 - o);
}

// The quotient a / b, for a quotient below 2^54; a is left holding the remainder. An estimate
// from the leading 64 bits of each, through doubles, is within 9 of it (three roundings and
// the bits cut off: a relative error below 2^-51); the remainder then corrects it.
std::uint64_t divide(big& a, const big& b) {
  const std::size_t na = bits(a);
  const std::size_t nb = bits(b);
  if (na < nb) return 0;
  const std::size_t sa = na > 64 ? na - 64 : 0;
  const std::size_t sb = nb > 64 ? nb - 64 : 0;
  const double estimate =
      std::ldexp(static_cast<double>(bits_from(a, sa)) / static_cast<double>(bits_from(b, sb)),
                 static_cast<int>(sa) - static_cast<int>(sb));
  std::uint64_t q = static_cast<std::uint64_t>(estimate);
  big product = b;
  mul64(product, q);
  for (; compare(product, a) > 0; --q) sub(product, b);
  sub(a, product);
  for (; compare(a, b) >= 0; ++q) sub(a, b);
  return q;
}

// The smallest subnormal is 2^-1074; a double's significand has 53 bits.
constexpr int min_binary_exponent = -1074;
constexpr int significand_bits = 53;

// The significant digits of a value's text into num, nine at a time; past max_exact_digits, a
// sticky 1 for any nonzero one. Gives the digits num holds.
std::size_t read_digits(std::string_view text, big& num) {
  static constexpr std::uint32_t pow10[] = {1,      10,      100,      1000,      10000,
                                            100000, 1000000, 10000000, 100000000, 1000000000};
  std::size_t kept = 0;
  std::uint32_t chunk = 0;
  std::size_t in_chunk = 0;
  for (char ch : text) {
    if (ch == '+' || ch == '-' || ch == '.') continue;  // the sign, the point
    const unsigned d = digit_value(ch);
    if (d > 9) break;                   // the exponent letter
    if (d == 0 && kept == 0) continue;  // a leading zero
    if (kept == max_exact_digits) {
      if (d == 0) continue;
      mul_add(num, pow10[in_chunk], chunk);
      mul_add(num, 10, 1);
      return kept + 1;
    }
    chunk = chunk * 10 + d;
    ++kept;
    if (++in_chunk == 9) {
      mul_add(num, pow10[9], chunk);
      chunk = 0;
      in_chunk = 0;
    }
  }
  mul_add(num, pow10[in_chunk], chunk);
  return kept;
}

// The double nearest to num * 10^e10 (e10 from -1124 to 308), or infinity beyond the largest.
double nearest(big& num, int e10) {
  // num / den * 2^e10, with 10^e10 split into 5^e10 and 2^e10...
  big den;
  den.limb[0] = 1;
  den.size = 1;
  mul_pow5(e10 >= 0 ? num : den, static_cast<unsigned>(std::abs(e10)));
  // ...scaled by 2^k so that the quotient has 53 or 54 bits, or fewer where the value is
  // subnormal and the smallest subnormal is the quotient's unit.
  const int a = static_cast<int>(bits(num));
  const int b = static_cast<int>(bits(den));
  const int k = std::min(significand_bits - (a - b), e10 - min_binary_exponent);
  if (k > 0) shl(num, static_cast<std::size_t>(k));
  if (k < 0) shl(den, static_cast<std::size_t>(-k));
  std::uint64_t q = divide(num, den);  // num: the remainder
  int scale = e10 - k;
  bool up = false;
  if (q >> significand_bits != 0) {
    // 54 bits: the last is the halfway bit, the remainder the sticky part.
    const bool half = (q & 1) != 0;
    q >>= 1;
    ++scale;
    up = half && (num.size != 0 || (q & 1) != 0);
  } else {
    // The remainder against half the denominator; a tie goes to the even quotient.
    shl(num, 1);
    const int c = compare(num, den);
    up = c > 0 || (c == 0 && (q & 1) != 0);
  }
  if (up) ++q;
  // Exact: q is at most 2^53, and scale is at least the smallest subnormal's exponent.
  return std::ldexp(static_cast<double>(q), scale);
}

}  // namespace

conv decimal_to_double(std::string_view text, const number_parts& p, double& v) {
  const double zero = p.negative ? -0.0 : 0.0;
  if (p.digits == 0) {
    v = zero;
    return conv::ok;
  }
  // The power of ten just above the value: 10^(top - 1) <= value < 10^top.
  const std::int64_t top =
      p.exponent + static_cast<std::int64_t>(std::min(p.digits, max_mantissa_digits));
  if (top > 309) return conv::range;  // at least 10^309, beyond the largest double (1.8e308)
  if (top <= -324) {                  // below 10^-324, under half the smallest subnormal (4.9e-324)
    v = zero;
    return conv::ok;
  }
  big num;
  const std::size_t kept = read_digits(text, num);
  // Within -1124 to 308 after the checks above.
  const double x = nearest(num, static_cast<int>(top - static_cast<std::int64_t>(kept)));
  if (std::isinf(x)) return conv::range;
  v = p.negative ? -x : x;
  return conv::ok;
}

}  // namespace chg
