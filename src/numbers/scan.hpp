// The scan of a numeric value's text, the first step of every conversion: an optional sign and
// decimal digits, with an optional decimal point and an optional exponent (E, D or Q in either
// case, then an optionally signed integer). One scan takes a value's text apart into its parts;
// the conversions (number_parser.hpp, decimal_to_double.hpp) work from them, so that words such
// as "inf" or "nan", or a "1e" without exponent digits, never reach them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace chg {

// What a read gave: a value, or why not. `end` is a slice that ran out before a value.
enum class conv { ok, syntax, range, end };

// A decimal digit; an int, so that the end of the input (-1) is none.
constexpr bool is_digit(int ch) {
  return ch >= '0' && ch <= '9';
}

// What is wrong with the form of a value's text: no digits (as in "+", "." or "e5"), an
// exponent letter without digits ("1e", "1e+"), or, in a token, a character that cannot
// belong ("1x", "1.2.3", "1 ").
enum class form_fault { none, no_digits, no_exponent_digits, stray };

// The significant digits the mantissa holds exactly: any 19 decimal digits fit in 64 bits.
constexpr std::size_t max_mantissa_digits = 19;

// What one scan of a value's text found: mantissa x 10^exponent is the value, cut to its first
// max_mantissa_digits significant digits where it has more (digits says so).
struct number_parts {
  bool negative = false;
  std::uint64_t mantissa = 0;  // the significant digits (leading zeros dropped), the first
                               // max_mantissa_digits of them
  std::size_t digits = 0;      // significant digits in all, those past the mantissa included
  std::int64_t exponent = 0;   // the power of ten the mantissa is scaled by (point, exponent
                               // and the digits past the mantissa together); a huge exponent
                               // is clamped
  bool real = false;           // a point or an exponent letter: converted as a real
  form_fault fault = form_fault::none;
  std::size_t length = 0;  // bytes of the text the scan took
};

// Scans the value at the start of `text`, up to the first byte that cannot continue it (or up
// to the fault). The caller judges the byte at `length`: a token must end there, a value read
// in place must meet a separator there. Defined inline below: it runs once per atom line, and
// inlined in its caller its result need not pass through memory.
number_parts scan_number(std::string_view text);

// The scan of a whole token: where the scan stops short of the token's end, a stray fault.
inline number_parts scan_token(std::string_view token) {
  number_parts p = scan_number(token);
  if (p.fault == form_fault::none && p.length != token.size()) p.fault = form_fault::stray;
  return p;
}

// An exponent's digits stop adding once its value passes this. The point's shift and the
// digits past the mantissa are each at most the text's length, so the sum cannot overflow, and
// a clamped exponent stays far from the fast path's powers: it only ever sends a value to the
// general conversion, which reads the text.
constexpr std::int64_t exponent_clamp = 100'000'000'000'000'000;  // 10^17

constexpr bool is_exponent_letter(char ch) {
  return ch == 'e' || ch == 'E' || ch == 'd' || ch == 'D' || ch == 'q' || ch == 'Q';
}

// A byte's value as a digit: 0 to 9 for '0' to '9', more for any other byte.
constexpr unsigned digit_value(char ch) {
  return static_cast<unsigned char>(ch) - unsigned{'0'};
}

// Takes a run of digits at s into the mantissa (its first max_mantissa_digits significant
// ones) and the count of significant digits; gives whether there was one.
inline bool take_digits(const char*& s, const char* end, std::uint64_t& mantissa,
                        std::size_t& digits) {
  const char* const from = s;
  if (digits == 0) {
    while (s != end && *s == '0') ++s;  // leading zeros: no significant digit yet
  }
  // The digits the mantissa has room for, then any beyond them, counted only: two loops, so
  // that the one charges take tests nothing but the digit.
  const char* const first = s;
  const std::size_t room = max_mantissa_digits - std::min(digits, max_mantissa_digits);
  const char* const full = static_cast<std::size_t>(end - s) > room ? s + room : end;
  for (unsigned d; s != full && (d = digit_value(*s)) <= 9; ++s) mantissa = mantissa * 10 + d;
  while (s != end && digit_value(*s) <= 9) ++s;
  digits += static_cast<std::size_t>(s - first);
  return s != from;
}

// Takes an exponent's optional sign and its digits, after the letter, into `exponent` (their
// value clamped); gives whether there were digits.
inline bool take_exponent(const char*& s, const char* end, std::int64_t& exponent) {
  bool below = false;
  if (s != end && (*s == '+' || *s == '-')) below = *s++ == '-';
  const char* const from = s;
  std::int64_t e = 0;
  for (unsigned d; s != end && (d = digit_value(*s)) <= 9; ++s) {
    if (e < exponent_clamp) e = e * 10 + d;
  }
  exponent += below ? -e : e;
  return s != from;
}

inline number_parts scan_number(std::string_view text) {
  // The parts are kept in locals until the end: a store to the result could alias the text's
  // bytes, and would cost a store and a load per digit.
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* s = begin;
  bool negative = false;
  if (s != end && (*s == '+' || *s == '-')) negative = *s++ == '-';
  std::uint64_t mantissa = 0;
  std::size_t digits = 0;
  bool any_digit = take_digits(s, end, mantissa, digits);
  bool real = false;
  std::int64_t exponent = 0;
  if (s != end && *s == '.') {
    real = true;
    const char* const fraction = ++s;
    any_digit = take_digits(s, end, mantissa, digits) || any_digit;
    exponent = -(s - fraction);
  }
  form_fault fault = form_fault::none;
  if (!any_digit) {
    fault = form_fault::no_digits;
  } else if (s != end && is_exponent_letter(*s)) {
    real = true;
    ++s;
    if (!take_exponent(s, end, exponent)) fault = form_fault::no_exponent_digits;
  }
  // Each digit past the mantissa's room raises the mantissa's power of ten by one.
  if (digits > max_mantissa_digits) {
    exponent += static_cast<std::int64_t>(digits - max_mantissa_digits);
  }
  return {negative, mantissa, digits, exponent, real, fault, static_cast<std::size_t>(s - begin)};
}

}  // namespace chg
