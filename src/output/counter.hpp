// A right-aligned decimal counter as wide as the table's widest index column (12), stepped by
// one: cheaper per line than formatting the number anew. The units digit is kept apart, so that
// most steps write no byte of the text that the next line then loads (a load of freshly stored
// bytes stalls).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "common/int_field.hpp"
#include "output/table_line.hpp"

namespace chg {

constexpr int counter_width = 12;

struct counter {
  // The tens and above, right-aligned, blank-padded; the last byte is spare, there so that a
  // column is read as whole words, the units digit then put in its place.
  char d[counter_width];
  int units;
};

inline counter zero_counter() {
  counter k;
  std::memset(k.d, ' ', sizeof k.d);
  k.units = 0;
  return k;
}

// Carries a wrapped units digit into the tens and above.
inline void carry(counter& k) {
  for (int i = counter_width - 2; i >= 0; --i) {
    if (k.d[i] == '9') {
      k.d[i] = '0';
      continue;
    }
    k.d[i] = k.d[i] == ' ' ? '1' : static_cast<char>(k.d[i] + 1);
    return;
  }
}

inline void step(counter& k) {
  if (++k.units < 10) return;
  k.units = 0;
  carry(k);
}

// v from 0 to 10^12 - 1.
inline void set(counter& k, std::int64_t v) {
  put_int(k.d, v / 10, counter_width - 1);
  if (v < 10) k.d[counter_width - 2] = ' ';
  k.units = static_cast<int>(v % 10);
}

inline std::int64_t value(const counter& k) {
  std::int64_t v = 0;
  for (int i = 0; i < counter_width - 1; ++i) {
    if (k.d[i] != ' ') v = v * 10 + (k.d[i] - '0');
  }
  return v * 10 + k.units;
}

// Whether the value has more digits than the molecule column holds.
inline bool past_mol_field(const counter& k) {
  return k.d[counter_width - 1 - mol_width] != ' ';
}

// The molecule column, all 8 bytes in one word (mol_width): the counter's last 7 tens columns and
// the units digit `units` in place of the spare byte after them. Built in a register: assembled in
// memory, it would be loaded right after its bytes were stored. Only for a value of 8 digits
// at most (see mol_field).
inline std::uint64_t mol_word(const counter& k, int units) {
  std::uint64_t w;
  std::memcpy(&w, k.d + counter_width - mol_width, sizeof w);
  const auto u = std::uint64_t{'0'} + static_cast<std::uint64_t>(units);
  if constexpr (std::endian::native == std::endian::little) {
    return (w & 0x00ff'ffff'ffff'ffffu) | u << 56;
  } else {
    return (w & ~std::uint64_t{0xff}) | u;
  }
}

// The molecule column for the counter's value: asterisks once it needs more than 8 columns.
inline std::uint64_t mol_field(const counter& k) {
  std::uint64_t w;
  if (past_mol_field(k)) {
    std::memset(&w, '*', sizeof w);
  } else {
    w = mol_word(k, k.units);
  }
  return w;
}

// The global atom index while lines are written: the counter's text as the two words of the
// column, and its units digit, in locals that stay in registers. Kept in the counter, they
// would be loaded again for every line (the stores of the lines may alias it).
struct atom_index {
  std::uint64_t hi;  // the column's first 8 bytes
  std::uint32_t lo;  // its last 4: the last tens digits and the spare byte, where the units go
  int units;
};
static_assert(sizeof(atom_index::hi) + sizeof(atom_index::lo) == counter_width);

inline atom_index load_index(const counter& g) {
  atom_index a;
  std::memcpy(&a.hi, g.d, sizeof a.hi);
  std::memcpy(&a.lo, g.d + sizeof a.hi, sizeof a.lo);
  a.units = g.units;
  return a;
}

// Steps the index; the words are loaded again only when the tens change.
inline void step(atom_index& a, counter& g) {
  if (++a.units < 10) return;
  g.units = 0;
  carry(g);
  a = load_index(g);
}

// The index's 12 columns at `out`, the units digit in the spare byte's place.
inline void put_index(char* out, const atom_index& a) {
  std::memcpy(out, &a.hi, sizeof a.hi);
  std::memcpy(out + sizeof a.hi, &a.lo, sizeof a.lo);
  out[counter_width - 1] = static_cast<char>('0' + a.units);
}

}  // namespace chg
