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

// The value of byte j (in memory order) of an n-byte word: what adding it steps that byte.
template <typename Word>
constexpr Word byte_unit(int j) {
  constexpr int n = sizeof(Word);
  return Word{1} << (std::endian::native == std::endian::little ? 8 * j : 8 * (n - 1 - j));
}

// Byte j (in memory order) of a word.
template <typename Word>
char byte_of(Word w, int j) {
  char b[sizeof w];
  std::memcpy(b, &w, sizeof w);
  return b[j];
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

// The molecule column's units and tens digits, as mol_word's bytes, and their steps.
constexpr int mol_units_at = mol_width - 1;
constexpr int mol_tens_at = mol_width - 2;
constexpr std::uint64_t mol_unit = byte_unit<std::uint64_t>(mol_units_at);
constexpr std::uint64_t mol_ten = byte_unit<std::uint64_t>(mol_tens_at);

// Puts the tens kept in the column `w` back into the counter.
inline void put_mol_word(counter& k, std::uint64_t w, int units) {
  std::memcpy(k.d + counter_width - mol_width, &w, mol_width - 1);
  k.units = units;
}

// Steps the counter `k` and its molecule column `w` (mol_word of it), its units digit kept apart
// in `units`, in the register: nine steps in ten end in the units and nine carries in ten in the
// tens, which the column holds. Only the rest carries in the counter, whose bytes are then put
// back (put_mol_word) and loaded again. For a value that stays within 8 digits.
inline void step_mol(std::uint64_t& w, int& units, counter& k) {
  if (++units < 10) {
    w += mol_unit;
    return;
  }
  units = 0;
  const char tens = byte_of(w, mol_tens_at);
  if (tens >= '0' && tens < '9') {
    w += mol_ten - 9 * mol_unit;
    return;
  }
  put_mol_word(k, w, 0);
  carry(k);
  w = mol_word(k, 0);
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
// column, the units digit in the second, in locals that stay in registers. Kept in the counter,
// they would be loaded again for every line (the stores of the lines may alias it).
struct atom_index {
  std::uint64_t hi;  // the column's first 8 bytes
  std::uint32_t lo;  // its last 4: the last tens digits and the units digit
  int units;
};
static_assert(sizeof(atom_index::hi) + sizeof(atom_index::lo) == counter_width);

// The units and tens digits' bytes in `lo`, and their steps.
constexpr int index_units_at = counter_width - 1 - static_cast<int>(sizeof(atom_index::hi));
constexpr int index_tens_at = index_units_at - 1;
constexpr std::uint32_t index_unit = byte_unit<std::uint32_t>(index_units_at);
constexpr std::uint32_t index_ten = byte_unit<std::uint32_t>(index_tens_at);

inline atom_index load_index(const counter& g) {
  atom_index a;
  char lo[sizeof a.lo];
  std::memcpy(&a.hi, g.d, sizeof a.hi);
  std::memcpy(lo, g.d + sizeof a.hi, sizeof lo);
  lo[index_units_at] = static_cast<char>('0' + g.units);
  std::memcpy(&a.lo, lo, sizeof lo);
  a.units = g.units;
  return a;
}

// Puts the index back into its counter (the units digit in its spare byte too).
inline void put_back(counter& g, const atom_index& a) {
  std::memcpy(g.d, &a.hi, sizeof a.hi);
  std::memcpy(g.d + sizeof a.hi, &a.lo, sizeof a.lo);
  g.units = a.units;
}

// Steps the index. Nine carries in ten end in the tens digit, which is stepped in the register;
// only the rest carries in the counter, whose words are then loaded again: every tenth line, a
// load of the bytes the carry had just stored stalled.
inline void step(atom_index& a, counter& g) {
  if (++a.units < 10) {
    a.lo += index_unit;
    return;
  }
  a.units = 0;
  const char tens = byte_of(a.lo, index_tens_at);
  if (tens >= '0' && tens < '9') {
    a.lo += index_ten - 9 * index_unit;
    return;
  }
  put_back(g, a);
  carry(g);
  a = load_index(g);
}

// The index's 12 columns at `out`.
inline void put_index(char* out, const atom_index& a) {
  std::memcpy(out, &a.hi, sizeof a.hi);
  std::memcpy(out + sizeof a.hi, &a.lo, sizeof a.lo);
}

}  // namespace chg
