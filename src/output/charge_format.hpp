// The charge column of charge.txt: 12 characters, fixed point with 6 decimals.
#pragma once

namespace chg {

constexpr int charge_width = 12;

// Writes exactly 12 characters at `out`: the charge rounded from its exact binary value to 6
// decimals (an exact tie to the even digit), right-aligned; a minus sign on every negative
// value, also one that rounds to zero, but none on a zero; asterisks when it does not fit;
// "nan", "-nan", "inf" or "-inf" for a value that is none. Through std::to_chars where the
// standard library has it for a double, else put_charge_own_rounding.
void put_charge(char* out, double q);

// The same bytes for every double, from the program's own rounding: the way where the library
// has no std::to_chars for a double (libstdc++ 10), held against to_chars by the tests where
// it has one. Not the C library's printf: not every one the program is built on (Windows'
// msvcrt.dll) rounds from the exact binary value.
void put_charge_own_rounding(char* out, double q);

}  // namespace chg
