// The line templates: a type's lines with their charges and blank index columns, made once to
// be copied for each of its molecules.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/arrays.hpp"
#include "output/charge_cache.hpp"

namespace chg {

// Bytes of line templates in all, 8 MiB: memory beyond the charges themselves stays small.
constexpr std::size_t template_budget = std::size_t{8} << 20;

// The lines of every type of two or more molecules, their index columns left blank. Types are
// taken in the order the molecule list first meets them while `budget` bytes last; a type that
// does not fit gets no lines. Entry t is empty for such a type, for a type of one molecule or
// none and for one without atoms: those are written line by line, straight into the output.
// The charges' texts come from `cache`, which keeps them for the lines written so.
std::vector<std::string> type_lines(const molecule_list& ml, const type_table& tt,
                                    std::size_t budget, charge_cache& cache);

// Test seams:

// type_lines with a cache of its own.
std::vector<std::string> type_lines(const molecule_list& ml, const type_table& tt,
                                    std::size_t budget);

}  // namespace chg
