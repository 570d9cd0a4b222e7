#include "dump/type_charges.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "common/fatal.hpp"
#include "common/int_field.hpp"
#include "dump/field_reader.hpp"
#include "dump/label_search.hpp"

namespace chg {

namespace {

std::int32_t count_types(const dump_cursor& c, const molecule_list& ml) {
  std::int32_t top = -1;
  for (const mol_run& r : ml.moltypearr) {
    if (r.type < 0) {
      fail(c_neg_type, "negative molecule type " + std::to_string(r.type) + " in block list",
           unit_dump, c.path);
    }
    top = std::max(top, r.type);
  }
  return top + 1;
}

// Moves to the next type's atom-count line and reads its count.
void read_atom_count(dump_cursor& c, console& con, c200& w, std::int32_t& n) {
  loclabel(c, con, "moltype (");
  loclabel(c, con, "atom (");
  read_line(c, w);
  bracketed_count(w, n);
}

}  // namespace

type_table read_type_charges(dump_cursor& c, console& con, const molecule_list& ml) {
  type_table tt;
  tt.ntype = count_types(c, ml);
  c200 w;

  rewind(c);
  std::int32_t n = 0;
  for (std::int32_t t = 0; t < tt.ntype; ++t) {
    read_atom_count(c, con, w, n);
    tt.capacity = std::max(tt.capacity, n);
  }
  put_line(con, " Maximum number of atoms in a molecule:" + int_field(tt.capacity, 10));
  put_line(con, " Number of molecular type:" + int_field(tt.ntype, 10));

  // Sized only now that the survey has met every one of the types in the file.
  tt.natm_moltype.assign(static_cast<std::size_t>(tt.ntype), 0);
  tt.chgmol.resize(static_cast<std::size_t>(tt.ntype));
  rewind(c);
  for (std::int32_t t = 0; t < tt.ntype; ++t) {
    std::int32_t& count = tt.natm_moltype[static_cast<std::size_t>(t)];
    read_atom_count(c, con, w, count);
    put_line(con, " Number of atoms in molecular type" + int_field(t, 5) + ":" + int_field(count, 5));
    // Filled as the lines are read, never sized from the count: a count that lies runs into
    // the end of the file, not out of memory.
    std::vector<double>& col = tt.chgmol[static_cast<std::size_t>(t)];
    for (std::int32_t i = 0; i < count; ++i) {
      read_line(c, w);
      double q = 0;
      charge_after_q(w, q);
      col.push_back(q);
    }
  }

  std::int64_t atoms = 0;
  for (const mol_run& r : ml.moltypearr) {
    atoms += std::int64_t{r.count} * std::max(tt.natm_moltype[static_cast<std::size_t>(r.type)], 0);
    if (atoms > 2147483647) fail(c_atom_total, "atom total exceeds 2147483647", unit_dump, c.path);
  }
  return tt;
}

}  // namespace chg
