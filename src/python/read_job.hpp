// The program's run without its console: the dump read into the molecule list and the type
// charges, or the table written, each failure kept as the program would report it instead of
// raised, so that a worker thread can hand it over.
#pragma once

#include <string>

#include "common/arrays.hpp"
#include "python/dump_input.hpp"

namespace chg::python {

// How a read or write ended: condition 0 when it succeeded, else the program's exit status with
// its diagnostic line and, when a label search found no line, the first label missed (the
// program's "Error in finding <label>").
struct outcome {
  int cond = 0;
  std::string diagnostic;
  std::string missed;
};

struct read_result {
  molecule_list ml;
  type_table tt;
  outcome how;
};

// Reads the dump as the program does, with its pauses passed as if ENTER were pressed and
// nothing printed. Raises nothing.
read_result read_dump(const dump_input& in) noexcept;

// Writes the table to `path` with the program's writer. Raises nothing.
outcome write_table(const molecule_list& ml, const type_table& tt,
                    const std::string& path) noexcept;

}  // namespace chg::python
