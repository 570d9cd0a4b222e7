#include "output/charge_writer.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>

#include "output/charge_cache.hpp"
#include "output/charge_format.hpp"
#include "output/counter.hpp"
#include "output/out_file.hpp"
#include "output/table_line.hpp"
#include "output/type_lines.hpp"

namespace chg {

namespace {

// The index counters are as wide as the atom index's column.
static_assert(atom_width == counter_width);

// The bytes of a template line a whole molecule's line copies for its charge: one 16-byte
// store, not a 12-byte one made of two. The 4 bytes past the charge land in the molecule
// column, which is written after them.
constexpr std::size_t charge_copy = 16;
static_assert(charge_width <= charge_copy && charge_copy <= atom_at);

// The columns after a line's charge, at `out`: the molecule column `mf`, the atom index and
// '\n'. The charge's copy may spill into the molecule column, written after it.
void put_tail(char* out, std::uint64_t mf, const atom_index& a) {
  std::memcpy(out + mol_at, &mf, sizeof mf);
  put_index(out + atom_at, a);
  out[line_len - 1] = '\n';
}

// n whole lines at `out`, the molecule column `mf` on each and the next global atom indices:
// the charges from the type's template `tpl` when it has one, else from the cache. Not inlined,
// like put_whole_molecules: inlined into the loop over the runs, whose own values take the
// registers, its counters and pointers were kept on the stack and loaded for every line.
[[gnu::noinline]] void put_lines(char* out, const char* tpl, charge_cache& cache, const double* q,
                                 std::size_t n, std::uint64_t mf, counter& g) {
  atom_index a = load_index(g);
  for (std::size_t j = 0; j < n; ++j, out += line_len) {
    std::memcpy(out, tpl != nullptr ? tpl + j * line_len : cache.text(q[j]), charge_width);
    step(a, g);
    put_tail(out, mf, a);
  }
  put_back(g, a);
}

// `count` whole molecules of a type with the template `tpl` of `natm` lines, at `out`, which
// has room for them: the molecule index from `m`, which stays within its 8 columns, and the
// global atom indices from `g`. The common case of systems of many small molecules: each line
// is a few fixed-size stores, where a copy of the whole template would be a call per molecule.
// With `fixed` lines a molecule (0: natm), the loop over a molecule's lines is unrolled.
template <std::size_t fixed>
[[gnu::noinline]] void put_molecules_of(char* out, const char* tpl, std::size_t natm,
                                        std::int64_t count, counter& m, counter& g) {
  if constexpr (fixed != 0) natm = fixed;
  atom_index a = load_index(g);
  int mu = m.units;
  std::uint64_t mf = mol_word(m, mu);
  for (std::int64_t k = 0; k < count; ++k) {
    step_mol(mf, mu, m);
    for (std::size_t j = 0; j < natm; ++j, out += line_len) {
      std::memcpy(out, tpl + j * line_len, charge_copy);
      step(a, g);
      put_tail(out, mf, a);
    }
  }
  put_mol_word(m, mf, mu);
  put_back(g, a);
}

// The molecules of up to 4 atoms, which most systems are made of (ions, waters of 3 and 4
// sites), each by a loop of its own size: unrolled, 3-atom waters are written in 10% less time.
void put_whole_molecules(char* out, const char* tpl, std::size_t natm, std::int64_t count,
                         counter& m, counter& g) {
  switch (natm) {
    case 1:
      return put_molecules_of<1>(out, tpl, natm, count, m, g);
    case 2:
      return put_molecules_of<2>(out, tpl, natm, count, m, g);
    case 3:
      return put_molecules_of<3>(out, tpl, natm, count, m, g);
    case 4:
      return put_molecules_of<4>(out, tpl, natm, count, m, g);
    default:
      return put_molecules_of<0>(out, tpl, natm, count, m, g);
  }
}

// Where the rows go while they are made: the room of the file's buffer being filled, its next
// line at p, with room for `left` more lines. Kept in the row loop's locals and handed back to
// the file only when full: kept in the file, it would be loaded and stored again for every
// molecule (the stores of the lines may alias it), a cost that shows on molecules of few atoms.
struct rows_out {
  out_file* f;
  char* begin;
  char* p;
  std::size_t left;
};

rows_out open_rows(out_file& f) {
  const std::span<char> room = f.room(line_len);
  return {&f, room.data(), room.data(), room.size() / line_len};
}

void advance(rows_out& o, std::size_t lines) {
  o.p += lines * line_len;
  o.left -= lines;
}

// Hands the filled part of the room to the file.
void close_rows(rows_out& o) {
  o.f->commit(static_cast<std::size_t>(o.p - o.begin));
}

// Hands the filled room back and takes a fresh one.
void next_room(rows_out& o) {
  close_rows(o);
  o = open_rows(*o.f);
}

// One type's charges as the rows take them: its template, empty when it has none.
struct type_rows {
  const double* q;
  std::size_t natm;
  const std::string& tpl;
};

// Molecules without atoms write nothing: they are passed over at once, not one by one.
void skip_molecules(counter& m, std::int64_t count) {
  set(m, value(m) + count);
}

// How many of `count` whole molecules of `natm` lines go at once: those that fit in the room
// and keep the molecule index within its columns.
std::int64_t whole_molecules(const rows_out& o, const counter& m, std::size_t natm,
                             std::int64_t count) {
  if (past_mol_field(m)) return 0;
  return std::min<std::int64_t>(
      {count, static_cast<std::int64_t>(o.left / natm), mol_max - value(m)});
}

// The next molecule alone, its lines split where the room ends.
void put_molecule_in_parts(rows_out& o, const type_rows& tr, charge_cache& cache, counter& m,
                           counter& g) {
  step(m);
  const std::uint64_t mf = mol_field(m);
  for (std::size_t i = 0; i < tr.natm;) {
    if (o.left == 0) next_room(o);
    const std::size_t n = std::min(o.left, tr.natm - i);
    const char* tpl = tr.tpl.empty() ? nullptr : tr.tpl.data() + i * line_len;
    put_lines(o.p, tpl, cache, tr.q + i, n, mf, g);
    advance(o, n);
    i += n;
  }
}

// `count` molecules of one type: whole molecules at once where they can go so, the rest one by
// one.
void put_run(rows_out& o, const type_rows& tr, std::int64_t count, charge_cache& cache, counter& m,
             counter& g) {
  for (std::int64_t k = 0; k < count;) {
    const std::int64_t whole = tr.tpl.empty() ? 0 : whole_molecules(o, m, tr.natm, count - k);
    if (whole > 0) {
      put_whole_molecules(o.p, tr.tpl.data(), tr.natm, whole, m, g);
      advance(o, static_cast<std::size_t>(whole) * tr.natm);
      k += whole;
    } else {
      put_molecule_in_parts(o, tr, cache, m, g);
      ++k;
    }
  }
}

// Every row of the table, through the file's buffer. The counters `m` and `g` are the last
// molecule index and global atom index written.
void write_rows(out_file& f, const molecule_list& ml, const type_table& tt,
                const std::vector<std::string>& lines, charge_cache& cache) {
  counter g = zero_counter();
  counter m = zero_counter();
  rows_out o = open_rows(f);
  for (const mol_run& r : ml.moltypearr) {
    const auto t = static_cast<std::size_t>(r.type);
    const type_rows tr{tt.chgmol[t].data(), tt.chgmol[t].size(), lines[t]};
    if (tr.natm == 0) {
      skip_molecules(m, r.count);
    } else {
      put_run(o, tr, r.count, cache, m, g);
    }
  }
  close_rows(o);
}

// The table's size: a line for each atom of the whole system, at most 2^31 - 1 of them (the
// type charges' check).
std::int64_t table_bytes(const molecule_list& ml, const type_table& tt) {
  return atom_total(ml, tt) * static_cast<std::int64_t>(line_len);
}

}  // namespace

void write_charge_table(console& con, const molecule_list& ml, const type_table& tt,
                        const char* name) {
  charge_cache cache;
  const std::vector<std::string> lines = type_lines(ml, tt, template_budget, cache);

  out_file f(name, table_bytes(ml, tt));
  write_rows(f, ml, tt, lines, cache);
  f.close();

  say(con, "");
  say(con, "Done! The atomic charges have been exported to charge.txt in current folder");
  say(con, "Column 1: Atomic charges");
  say(con, "Column 2: Molecular index");
  say(con, "Column 3: Atomic index");
}

}  // namespace chg
