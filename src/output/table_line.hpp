// One line of charge.txt: the charge, the molecule index, the global atom index, and '\n'.
#pragma once

#include <cstddef>
#include <cstdint>

#include "output/charge_format.hpp"

namespace chg {

constexpr int mol_width = 8;
constexpr int atom_width = 12;
constexpr std::size_t mol_at = charge_width;
constexpr std::size_t atom_at = mol_at + mol_width;
constexpr std::size_t line_len = atom_at + atom_width + 1;

// The widest molecule index of 8 columns: past it, the column is asterisks. An atom index fits
// always, being at most 2147483647 (10 digits).
constexpr std::int64_t mol_max = 99'999'999;

}  // namespace chg
