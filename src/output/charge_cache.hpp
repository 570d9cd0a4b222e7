// The charges' texts, remembered by the bits of the double: a system has few distinct charges,
// and a text is formatted once for each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "output/charge_format.hpp"

namespace chg {

class charge_cache {
 public:
  charge_cache() : slots_(std::size_t{1} << bits, slot{~std::uint64_t{0}, {}}) {}
  charge_cache(const charge_cache&) = delete;
  charge_cache& operator=(const charge_cache&) = delete;
  charge_cache(charge_cache&&) = default;
  charge_cache& operator=(charge_cache&&) = default;

  // The 12 characters of q's column (put_charge), valid until the next call.
  const char* text(double q) {
    std::uint64_t b;
    std::memcpy(&b, &q, sizeof b);
    // Fibonacci hashing: the multiplier is 2^64 divided by the golden ratio, and the top bits
    // of the product spread even charges that differ only in their low bits.
    slot& s = slots_[(b * 0x9E3779B97F4A7C15u) >> (64 - bits)];
    if (s.bits != b) {
      s.bits = b;
      put_charge(s.text, q);
    }
    return s.text;
  }

 private:
  static constexpr int bits = 12;  // 4096 slots of 24 bytes
  struct slot {
    std::uint64_t bits;
    char text[charge_width];
  };
  std::vector<slot> slots_;
};

}  // namespace chg
