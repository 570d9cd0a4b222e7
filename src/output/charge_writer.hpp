// The charge table: one line per atom of the whole system, in system order.
#pragma once

#include "common/arrays.hpp"
#include "os/console.hpp"

namespace chg {

// Writes `name` (charge.txt) in the working directory from the molecule list and the type
// charges, then prints the closing report. Each line: the charge in 12 columns, the molecule
// index in 8 and the global atom index in 12, then a line feed.
void write_charge_table(console& con, const molecule_list& ml, const type_table& tt,
                        const char* name = "charge.txt");

}  // namespace chg
