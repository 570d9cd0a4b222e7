#include "numbers/decimal_to_double.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "numbers/bigint.hpp"

namespace chg {

namespace {

// The smallest subnormal is 2^-1074; a double's significand has 53 bits.
constexpr int min_binary_exponent = -1074;
constexpr int significand_bits = 53;

// The powers of ten beyond which no value needs the big integers: every value of at least
// 10^overflow_pow10 is beyond the largest double (1.8e308), and every value below
// 10^underflow_pow10 is under half the smallest subnormal (4.9e-324) and rounds to zero.
constexpr std::int64_t overflow_pow10 = 309;
constexpr std::int64_t underflow_pow10 = -324;

// Between them, the power of ten the kept digits (at most max_exact_digits and the sticky one)
// are scaled by: from 10^(underflow_pow10 + 1 - 801), 10^-1124, to 10^(overflow_pow10 - 1).
constexpr int min_pow10 = static_cast<int>(underflow_pow10) - static_cast<int>(max_exact_digits);

// 5^n * 2^m * f, computed at compile time for the bounds below.
constexpr big::integer power(unsigned n, std::size_t m, std::uint64_t f = 1) {
  big::integer x;
  push(x, 1);
  mul_pow5(x, n);
  shl(x, m);
  mul64(x, f);
  return x;
}

// The largest integers the conversion makes, and so the capacity they need. The digits are
// below 10^801: 2,661 bits. The denominator, 5^-e for a power 10^e below 1 (down to 10^-1124),
// is scaled by 2^s for a quotient of 53 or 54 bits, so to at most the digits' bits less 53, or,
// for a subnormal, for the quotient's unit to be the smallest subnormal (5^1124 by 2^50): 2,660
// bits. For a normal value (e above -1074) the numerator is scaled instead, to 53 bits above
// the denominator, 5^1073 at most: 2,545 bits; above 1, it is below 10^309. In the division,
// the estimated quotient times the denominator is below the numerator times 1 + 2^-51, and so
// below 10^801 (1 + 2^-51) < 2^2661. The largest has 2,661 bits in all, 84 limbs, and 85
// while a shift has yet to trim its top limb.
constexpr std::size_t digit_bits = bits(power(max_exact_digits + 1, max_exact_digits + 1));
constexpr std::size_t denominator_bits =
    std::max(bits(power(-min_pow10, static_cast<std::size_t>(min_binary_exponent - min_pow10))),
             digit_bits - significand_bits);
constexpr std::size_t numerator_bits =
    std::max(digit_bits, bits(power(-min_binary_exponent - 1, significand_bits)));
constexpr std::size_t product_bits =  // the bits of 10^801 (2^51 + 1), less 51
    bits(power(max_exact_digits + 1, max_exact_digits + 1, (std::uint64_t{1} << 51) + 1)) - 51;
constexpr std::size_t largest_bits = std::max({numerator_bits, denominator_bits, product_bits});
static_assert(digit_bits == 2661 && denominator_bits == 2660 && numerator_bits == 2661 &&
              product_bits == 2661 && largest_bits == 2661);
static_assert((largest_bits + 31) / 32 + 1 <= big::integer::capacity);

// The digits of a value's text before and after its point: its text as far as the scan took
// it, without the sign, the point and the exponent. The digits are read from these alone, so
// that whatever follows the value (a "+3" or a ".5" after a value read in place) is not.
struct digit_runs {
  std::string_view integer;
  std::string_view fraction;
};

digit_runs digits_of(std::string_view text, const number_parts& p) {
  std::string_view s = text.substr(0, p.length);
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  auto take_run = [&s] {
    std::size_t n = 0;
    while (n < s.size() && digit_value(s[n]) <= 9) ++n;
    const std::string_view run = s.substr(0, n);
    s.remove_prefix(n);
    return run;
  };
  digit_runs d;
  d.integer = take_run();
  if (!s.empty() && s[0] == '.') {
    s.remove_prefix(1);
    d.fraction = take_run();
  }
  return d;
}

// The significant digits into num, nine at a time; past max_exact_digits, a sticky 1 for any
// nonzero one. Gives the digits num holds.
std::size_t read_digits(const digit_runs& d, big::integer& num) {
  static constexpr std::uint32_t pow10[] = {1,      10,      100,      1000,      10000,
                                            100000, 1000000, 10000000, 100000000, 1000000000};
  std::size_t kept = 0;
  std::uint32_t chunk = 0;
  std::size_t in_chunk = 0;
  const std::size_t n = d.integer.size() + d.fraction.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char ch = i < d.integer.size() ? d.integer[i] : d.fraction[i - d.integer.size()];
    const unsigned digit = digit_value(ch);
    if (digit == 0 && kept == 0) continue;  // a leading zero
    if (kept == max_exact_digits) {
      if (digit == 0) continue;
      mul_add(num, pow10[in_chunk], chunk);
      mul_add(num, 10, 1);
      return kept + 1;
    }
    chunk = chunk * 10 + digit;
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

// The double nearest to num * 10^e10 (e10 from min_pow10 to 308), or infinity beyond the
// largest.
double nearest(big::integer& num, int e10) {
  // num / den * 2^e10, with 10^e10 split into 5^e10 and 2^e10...
  big::integer den;
  push(den, 1);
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
  if (top > overflow_pow10) return conv::range;
  if (top <= underflow_pow10) {
    v = zero;
    return conv::ok;
  }
  big::integer num;
  const std::size_t kept = read_digits(digits_of(text, p), num);
  // From min_pow10 to overflow_pow10 - 1 after the checks above.
  const double x = nearest(num, static_cast<int>(top - static_cast<std::int64_t>(kept)));
  if (std::isinf(x)) return conv::range;
  v = p.negative ? -x : x;
  return conv::ok;
}

}  // namespace chg
