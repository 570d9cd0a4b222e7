// The charge column of charge.txt: 12 characters, fixed point with 6 decimals.
#pragma once

namespace chg {

constexpr int charge_width = 12;

// Writes exactly 12 characters at `out`: the charge rounded from its exact binary value to 6
// decimals (an exact tie to the even digit), right-aligned; a minus sign on every negative
// value, also one that rounds to zero, but none on a zero; asterisks when it does not fit.
void put_charge(char* out, double q);

}  // namespace chg
