// The charge table: one line per atom of the whole system, in system order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/arrays.hpp"
#include "common/console.hpp"

namespace chg {

// Writes `name` (charge.txt) in the working directory from the molecule list and the type
// charges, then prints the closing report. Each line: the charge in 12 columns, the molecule
// index in 8 and the global atom index in 12, then a line feed.
void write_charge_table(console& con, const molecule_list& ml, const type_table& tt,
                        const char* name = "charge.txt");

// The lines of every type of two or more molecules, their index columns left blank, made once
// to be copied for each molecule of the type. Types are taken in the order the molecule list
// first meets them while `budget` bytes last; a type that does not fit gets no lines. Entry t
// is empty for such a type, for a type of one molecule or none and for one without atoms:
// those are written line by line, straight into the output.
std::vector<std::string> type_lines(const molecule_list& ml, const type_table& tt,
                                    std::size_t budget);

}  // namespace chg
