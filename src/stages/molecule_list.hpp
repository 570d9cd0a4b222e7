// The molecule list: the dump's blocks of molecules, counted and expanded in system order.
#pragma once

#include "common/arrays.hpp"
#include "os/console.hpp"
#include "text/cursor.hpp"

namespace chg {

// First pass from the top of the file: the block count and each block's molecule count give
// the total, which is printed. Second pass from a rewind: each block's type line and the count
// line right after it fill the list. A negative count, a total beyond 32 bits, or a second pass
// that fills more or fewer molecules than the first counted are fatal.
molecule_list read_molecule_list(dump_cursor& c, console& con);

}  // namespace chg
