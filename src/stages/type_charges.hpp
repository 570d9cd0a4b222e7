// The type charges: every molecule type's atom count and its atoms' charges.
#pragma once

#include "common/arrays.hpp"
#include "os/console.hpp"
#include "text/cursor.hpp"

namespace chg {

// The number of types is the largest type index in the molecule list plus 1 (0 for an empty
// list; a negative index is fatal). A first pass from a rewind surveys the types' atom counts
// for the largest; a second loads each type's count and charges, printing a line per type.
// Types are the molecule-type sections in file order. An atom total beyond 32 bits is fatal.
type_table read_type_charges(dump_cursor& c, console& con, const molecule_list& ml);

}  // namespace chg
