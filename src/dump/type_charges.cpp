#include "dump/type_charges.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

// Where a search of the survey started and the line it found.
struct found {
  std::int64_t from;
  std::int64_t at;
};

// The load pass makes the survey's searches again, each from where the survey's started or
// later. A search that starts no later than the line the survey found finds that line again,
// since no line before it held the label; only the others are made anew.
void search(dump_cursor& c, console& con, std::string_view label, std::vector<found>& seen,
            std::size_t k) {
  if (k < seen.size()) {
    if (seen[k].from <= c.pos && c.pos <= seen[k].at) {
      c.pos = c.last = seen[k].at;
      return;
    }
    loclabel(c, con, label);
    return;
  }
  std::int64_t from = c.pos;
  loclabel(c, con, label);
  seen.push_back({from, c.pos});
}

// Moves to type t's atom-count line: the next type's first line, then the count line after it.
void find_count_line(dump_cursor& c, console& con, std::vector<found>& seen, std::int32_t t) {
  auto k = 2 * static_cast<std::size_t>(t);
  search(c, con, "moltype (", seen, k);
  search(c, con, "atom (", seen, k + 1);
}

// Charges repeat: the types of a protein share most of their values, and water has three. The
// value of a slice is remembered by the text it depends on, up to 24 bytes, kept as 3 words.
struct charge_memo {
  struct slot {
    std::uint64_t key[3] = {~std::uint64_t{0}, 0, 0};
    double q = 0;
  };
  std::vector<slot> slots = std::vector<slot>(1024);
};

double read_charge(charge_memo& m, const c200& w) {
  std::string_view s = charge_slice(w);
  std::size_t n = value_extent(s);
  double q = 0;
  if (n == 0 || n > 23) {
    charge_after_q(w, q);
    return q;
  }
  // The text, zero-padded, with its length in the last byte: equal keys, equal texts.
  unsigned char text[24] = {};
  std::memcpy(text, s.data(), n);
  text[23] = static_cast<unsigned char>(n);
  std::uint64_t key[3];
  std::memcpy(key, text, sizeof key);
  std::uint64_t h = (key[0] * 0x9E3779B97F4A7C15u) ^ (key[1] * 0xC2B2AE3D27D4EB4Fu) ^
                    (key[2] * 0x165667B19E3779F9u);
  charge_memo::slot& slot = m.slots[(h >> 32) % m.slots.size()];
  if (slot.key[0] == key[0] && slot.key[1] == key[1] && slot.key[2] == key[2]) return slot.q;
  slice_real(s, q);
  std::memcpy(slot.key, key, sizeof key);
  slot.q = q;
  return q;
}

// A type's charges taken by the survey, which passes over the atom lines anyway, for the load
// pass to use when it reads the same count line with the same count.
struct early {
  std::int64_t line = -1;  // start of the count line
  std::int32_t count = 0;  // its count, as read into a fresh target
  std::int64_t end = 0;    // the position after the last atom line
  std::int64_t last = 0;   // start of the last atom line
  std::vector<double> q;
};

// Reads the n lines after the count line just read as charges. The survey's next search,
// for the next type's first line, goes on after them, as it would find the same line from where
// it stood. It stops at a line that holds that label, and goes back: the read-aheads of all
// types then cover each line once at most, so a dump of lying counts costs linear time.
// Whatever fails here is left for the load pass to meet in its own place.
early read_ahead(dump_cursor& c, c200& w, std::int32_t n, charge_memo& memo) {
  early e;
  e.line = c.last;
  bracketed_count(w, e.count);
  const std::int64_t pos = c.pos;
  const std::int64_t last = c.last;
  try {
    for (std::int32_t i = 0; i < n; ++i) {
      if (!next_line(c, w) || holds(w, "moltype (")) {
        e.line = -1;
        break;
      }
      e.q.push_back(read_charge(memo, w));
    }
  } catch (const fatal_error&) {
    e.line = -1;
  }
  if (e.line < 0) e.q = {};
  e.end = c.pos;
  e.last = c.last;
  if (e.line < 0) {
    c.pos = pos;
    c.last = last;
  }
  return e;
}

std::string type_line(std::int32_t t, std::int32_t count) {
  return " Number of atoms in molecular type" + int_field(t, 5) + ":" + int_field(count, 5);
}

}  // namespace

type_table read_type_charges(dump_cursor& c, console& con, const molecule_list& ml) {
  type_table tt;
  tt.ntype = count_types(c, ml);
  c200 w;

  std::vector<found> seen;
  rewind(c);
  std::int32_t n = 0;
  std::vector<early> ahead;
  charge_memo memo;
  for (std::int32_t t = 0; t < tt.ntype; ++t) {
    find_count_line(c, con, seen, t);
    read_line(c, w);
    bracketed_count(w, n);
    tt.capacity = std::max(tt.capacity, n);
    ahead.push_back(read_ahead(c, w, n, memo));
  }
  put_line(con, " Maximum number of atoms in a molecule:" + int_field(tt.capacity, 10));
  put_line(con, " Number of molecular type:" + int_field(tt.ntype, 10));

  // Sized only now that the survey has met every one of the types in the file.
  tt.natm_moltype.assign(static_cast<std::size_t>(tt.ntype), 0);
  tt.chgmol.resize(static_cast<std::size_t>(tt.ntype));
  rewind(c);
  for (std::int32_t t = 0; t < tt.ntype; ++t) {
    std::int32_t& count = tt.natm_moltype[static_cast<std::size_t>(t)];
    std::vector<double>& col = tt.chgmol[static_cast<std::size_t>(t)];
    early& e = ahead[static_cast<std::size_t>(t)];
    find_count_line(c, con, seen, t);
    if (e.line == c.pos && e.q.size() == static_cast<std::size_t>(std::max(e.count, 0))) {
      // The survey read this count line and the lines after it: nothing is left to read.
      count = e.count;
      col = std::move(e.q);
      c.pos = e.end;
      c.last = e.last;
      put_line(con, type_line(t, count));
      continue;
    }
    read_line(c, w);
    bracketed_count(w, count);
    put_line(con, type_line(t, count));
    // Filled as the lines are read, never sized from the count: a count that lies runs into
    // the end of the file, not out of memory.
    for (std::int32_t i = 0; i < count; ++i) {
      read_line(c, w);
      col.push_back(read_charge(memo, w));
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
