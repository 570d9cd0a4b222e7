// A nonnegative integer of up to 3,072 bits in 32-bit limbs, and the few operations the exact
// conversion (decimal_to_double.cpp) needs of one: multiplying by a limb and adding one, by a
// power of five, by a power of two, and by 64 bits; adding, subtracting, comparing; and the
// quotient of two whose quotient is below 2^54. All inline, as they were in the conversion's
// loops, and constexpr, so that the conversion computes its bounds with them at compile time.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace chg {

// The checked build (the sanitizers' build defines CHG_CHECKED=1) checks every limb that a big
// integer's operation touches: an index past the integer's own limbs, a size past its
// capacity, or a subtraction below zero raises std::logic_error, which says which. Elsewhere
// the checks are not compiled.
#ifdef CHG_CHECKED
inline constexpr bool checked_build = CHG_CHECKED != 0;
#else
inline constexpr bool checked_build = false;
#endif

namespace big {

// Limbs least significant first, `size` of them in use, without a leading zero limb.
struct integer {
  static constexpr std::size_t capacity = 96;  // 3,072 bits
  std::array<std::uint32_t, capacity> limb{};
  std::size_t size = 0;
};

constexpr void check(bool ok, const char* what) {
  if constexpr (checked_build) {
    if (!ok) throw std::logic_error(what);
  }
}

// Limb i of x, one of its own (below its size).
constexpr std::uint32_t& at(integer& x, std::size_t i) {
  check(i < x.size, "big integer: a limb past its size");
  return x.limb[i];
}

constexpr std::uint32_t at(const integer& x, std::size_t i) {
  check(i < x.size, "big integer: a limb past its size");
  return x.limb[i];
}

// x given n limbs; limbs it gains hold whatever they held, and are to be written.
constexpr void resize(integer& x, std::size_t n) {
  check(n <= integer::capacity, "big integer: a size past its capacity");
  x.size = n;
}

constexpr std::size_t bits(const integer& x) {
  if (x.size == 0) return 0;
  return 32 * (x.size - 1) + static_cast<std::size_t>(std::bit_width(at(x, x.size - 1)));
}

constexpr void trim(integer& x) {
  while (x.size != 0 && at(x, x.size - 1) == 0) --x.size;
}

// x gains a most significant limb.
constexpr void push(integer& x, std::uint32_t top) {
  resize(x, x.size + 1);
  at(x, x.size - 1) = top;
}

// x = x * m + a.
constexpr void mul_add(integer& x, std::uint32_t m, std::uint32_t a) {
  std::uint64_t carry = a;
  for (std::size_t i = 0; i < x.size; ++i) {
    const std::uint64_t t = std::uint64_t{at(x, i)} * m + carry;
    at(x, i) = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  if (carry != 0) push(x, static_cast<std::uint32_t>(carry));
}

// x = x * 5^e, 13 factors at a time: 5^13 is the largest power of 5 below 2^32.
constexpr void mul_pow5(integer& x, unsigned e) {
  constexpr std::uint32_t pow5[] = {1,       5,        25,        125,       625,
                                    3125,    15625,    78125,     390625,    1953125,
                                    9765625, 48828125, 244140625, 1220703125};
  for (; e >= 13; e -= 13) mul_add(x, pow5[13], 0);
  mul_add(x, pow5[e], 0);
}

// x = x * 2^s.
constexpr void shl(integer& x, std::size_t s) {
  if (x.size == 0) return;
  const std::size_t w = s / 32;
  const unsigned r = static_cast<unsigned>(s % 32);
  const std::size_t n = x.size;
  resize(x, n + w + (r == 0 ? 0 : 1));
  if (r == 0) {
    std::copy_backward(x.limb.begin(), x.limb.begin() + static_cast<std::ptrdiff_t>(n),
                       x.limb.begin() + static_cast<std::ptrdiff_t>(n + w));
  } else {
    at(x, n + w) = at(x, n - 1) >> (32 - r);
    for (std::size_t i = n - 1; i > 0; --i) {
      at(x, i + w) = (at(x, i) << r) | (at(x, i - 1) >> (32 - r));
    }
    at(x, w) = at(x, 0) << r;
  }
  std::fill_n(x.limb.begin(), w, 0u);
  trim(x);
}

constexpr int compare(const integer& a, const integer& b) {
  if (a.size != b.size) return a.size < b.size ? -1 : 1;
  for (std::size_t i = a.size; i-- > 0;) {
    if (at(a, i) != at(b, i)) return at(a, i) < at(b, i) ? -1 : 1;
  }
  return 0;
}

// a = a - b, for a >= b.
constexpr void sub(integer& a, const integer& b) {
  std::uint32_t borrow = 0;
  for (std::size_t i = 0; i < a.size; ++i) {
    const std::uint64_t t = std::uint64_t{at(a, i)} - (i < b.size ? at(b, i) : 0u) - borrow;
    at(a, i) = static_cast<std::uint32_t>(t);
    borrow = static_cast<std::uint32_t>(t >> 63);
  }
  check(borrow == 0, "big integer: a subtraction below zero");
  trim(a);
}

// a = a + b.
constexpr void add(integer& a, const integer& b) {
  std::uint64_t carry = 0;
  const std::size_t old = a.size;
  resize(a, std::max(a.size, b.size));
  for (std::size_t i = 0; i < a.size; ++i) {
    const std::uint64_t t =
        std::uint64_t{i < old ? at(a, i) : 0u} + (i < b.size ? at(b, i) : 0u) + carry;
    at(a, i) = static_cast<std::uint32_t>(t);
    carry = t >> 32;
  }
  if (carry != 0) push(a, static_cast<std::uint32_t>(carry));
}

// x = x * m, in two halves of 32 bits.
constexpr void mul64(integer& x, std::uint64_t m) {
  integer high = x;
  mul_add(high, static_cast<std::uint32_t>(m >> 32), 0);
  shl(high, 32);
  mul_add(x, static_cast<std::uint32_t>(m), 0);
  add(x, high);
}

// The 64 bits of x from bit s up.
constexpr std::uint64_t bits_from(const integer& x, std::size_t s) {
  const std::size_t w = s / 32;
  const unsigned o = static_cast<unsigned>(s % 32);
  auto limb = [&](std::size_t i) -> std::uint64_t { return i < x.size ? at(x, i) : 0u; };
  const std::uint64_t low = limb(w) | limb(w + 1) << 32;
  return o == 0 ? low : low >> o | limb(w + 2) << (64 - o);
}

// The quotient a / b, for a quotient below 2^54; a is left holding the remainder. An estimate
// from the leading 64 bits of each, through doubles, is within 9 of it (three roundings and
// the bits cut off: a relative error below 2^-51); the remainder then corrects it.
inline std::uint64_t divide(integer& a, const integer& b) {
  const std::size_t na = bits(a);
  const std::size_t nb = bits(b);
  if (na < nb) return 0;
  const std::size_t sa = na > 64 ? na - 64 : 0;
  const std::size_t sb = nb > 64 ? nb - 64 : 0;
  const double estimate =
      std::ldexp(static_cast<double>(bits_from(a, sa)) / static_cast<double>(bits_from(b, sb)),
                 static_cast<int>(sa) - static_cast<int>(sb));
  std::uint64_t q = static_cast<std::uint64_t>(estimate);
  integer product = b;
  mul64(product, q);
  for (; compare(product, a) > 0; --q) sub(product, b);
  sub(a, product);
  for (; compare(a, b) >= 0; ++q) sub(a, b);
  return q;
}

}  // namespace big
}  // namespace chg
