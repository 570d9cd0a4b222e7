// The arrays the stages hand on: made by the stage that fills them, alive for the whole run,
// only read afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/limits.hpp"

namespace chg {

// A run of consecutive molecules of one type: the molecule list holds runs, not molecules.
struct mol_run {
  std::int32_t type;
  std::int32_t count;  // at least 1
};

// The molecule list. The runs stand for the per-molecule list in system order, molecule 1
// first; one entry per molecule would need 8 GiB for a valid dump of 2^31 - 1 molecules.
struct molecule_list {
  std::int32_t total = 0;
  std::vector<mol_run> moltypearr;  // the molecules' types, as runs in system order
};

// The molecule types: atom counts and charges, type t in column t.
struct type_table {
  std::int32_t max_atoms = 0;  // the largest atom count the survey read, as printed
  // Column t: the charges of type t's atoms, in order; its size is the type's atom count.
  std::vector<std::vector<double>> chgmol;
};

// The atoms of the whole system: each run's molecules times its type's atoms. At most
// 2^31 - 1 molecules of at most 2^31 - 1 atoms each: the total fits in 64 bits.
inline std::int64_t atom_total(const molecule_list& ml, const type_table& tt) {
  std::int64_t atoms = 0;
  for (const mol_run& r : ml.moltypearr) {
    const std::size_t natm = tt.chgmol[static_cast<std::size_t>(r.type)].size();
    atoms += std::int64_t{r.count} * static_cast<std::int64_t>(natm);
  }
  return atoms;
}

}  // namespace chg
