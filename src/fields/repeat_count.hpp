// The repeat count of the list-directed form: r*value stands for r copies of the value, and
// r* alone for r empty values. The count's bounds, for both reads.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/limits.hpp"
#include "fields/value_failure.hpp"
#include "numbers/scan.hpp"

namespace chg {

// The count r of an r* prefix, from the scan of its digits: an integer like any other, so
// beyond 32 bits (a mantissa cut short is too) it is a conversion error; 0 copies is no count
// at all, a syntax error. try_read_repeat_count gives the failure, read_repeat_count raises it
// on `unit` and `file`.
inline conv try_read_repeat_count(const number_parts& digits, std::int64_t& r) {
  if (digits.mantissa > int32_max) return conv::range;
  if (digits.mantissa == 0) return conv::syntax;
  r = static_cast<std::int64_t>(digits.mantissa);
  return conv::ok;
}

inline std::int64_t read_repeat_count(std::string_view digits, int unit, std::string_view file) {
  std::int64_t r = 0;
  const conv c = try_read_repeat_count(scan_number(digits), r);
  if (c != conv::ok) raise(c, unit, file);
  return r;
}

}  // namespace chg
