// The exact conversion of a decimal value to the nearest double, with integers of a few
// thousand bits (bigint.hpp): the general conversion where the standard library has no
// std::from_chars for double, and the judge of a value beyond a double's range where it has
// one. It reads the value's own digits, never the C locale.
#pragma once

#include <cstddef>
#include <string_view>

#include "numbers/scan.hpp"

namespace chg {

// The significant digits that can decide the rounding: a value halfway between two adjacent
// doubles has at most 767 of them. Beyond these, one sticky nonzero digit stands for the rest,
// so that the cost of a longer text is only the reading of its digits.
constexpr std::size_t max_exact_digits = 800;

// The double nearest to the value at the start of `text` (round to nearest, ties to even),
// `p` being its scan without a fault: only the scan's `length` bytes are read, whatever
// follows them. A value that rounds beyond the largest double is conv::range; one below the
// smallest subnormal gives the nearest value, a subnormal or a zero of its sign.
conv decimal_to_double(std::string_view text, const number_parts& p, double& v);

}  // namespace chg
