#include "output/charge_writer.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

#include "common/fatal.hpp"
#include "common/int_field.hpp"
#include "common/sysio.hpp"
#include "output/charge_format.hpp"

namespace chg {

namespace {

// The table's columns: the charge, the molecule index, the global atom index, and '\n'.
constexpr int mol_width = 8;
constexpr int atom_width = 12;
constexpr std::size_t mol_at = charge_width;
constexpr std::size_t atom_at = mol_at + mol_width;
constexpr std::size_t line_len = atom_at + atom_width + 1;

constexpr std::int64_t widest(int width) {
  std::int64_t v = 1;
  for (int i = 0; i < width; ++i) v *= 10;
  return v - 1;
}
// A molecule index past its 8 columns is written as asterisks; an atom index fits always,
// being at most 2147483647 (10 digits).
constexpr std::int64_t mol_max = widest(mol_width);

constexpr std::size_t out_block = std::size_t{1} << 20;  // bytes handed to each write: 1 MiB

// Bytes of line templates in all, 8 MiB: memory beyond the charges themselves stays small.
constexpr std::size_t template_budget = std::size_t{8} << 20;

// A right-aligned decimal counter as wide as the widest index column, stepped by one: cheaper
// per line than formatting the number anew. The units digit is kept apart, so that most steps
// write no byte of the text that the next line then loads (a load of freshly stored bytes
// stalls).
struct counter {
  // The tens and above, right-aligned, blank-padded; the last byte is spare, there so that a
  // column is read as whole words, the units digit then put in its place.
  char d[atom_width];
  int units;
};

counter zero_counter() {
  counter k;
  std::memset(k.d, ' ', sizeof k.d);
  k.units = 0;
  return k;
}

// Carries a wrapped units digit into the tens and above.
void carry(counter& k) {
  for (int i = atom_width - 2; i >= 0; --i) {
    if (k.d[i] == '9') {
      k.d[i] = '0';
      continue;
    }
    k.d[i] = k.d[i] == ' ' ? '1' : static_cast<char>(k.d[i] + 1);
    return;
  }
}

void step(counter& k) {
  if (++k.units < 10) return;
  k.units = 0;
  carry(k);
}

void set(counter& k, std::int64_t v) {
  put_int(k.d, atom_width - 1, v / 10);
  if (v < 10) k.d[atom_width - 2] = ' ';
  k.units = static_cast<int>(v % 10);
}

// The molecule column, all 8 bytes in one word: the counter's last 7 tens columns and the
// units digit `units` in place of the spare byte after them. Built in a register: assembled in
// memory, it would be loaded right after its bytes were stored.
std::uint64_t mol_word(const counter& k, int units) {
  std::uint64_t w;
  std::memcpy(&w, k.d + atom_width - mol_width, sizeof w);
  const auto u = static_cast<std::uint64_t>('0' + units);
  if constexpr (std::endian::native == std::endian::little) {
    return (w & 0x00ff'ffff'ffff'ffffu) | u << 56;
  } else {
    return (w & ~std::uint64_t{0xff}) | u;
  }
}

// The global atom index while lines are written: the counter's text as the two words of the
// column, and its units digit, in locals that stay in registers. Kept in the counter, they
// would be loaded again for every line (the stores of the lines may alias it).
struct atom_index {
  std::uint64_t hi;  // the column's first 8 bytes
  std::uint32_t lo;  // its last 4: the last tens digits and the spare byte, where the units go
  int units;
};

atom_index load_index(const counter& g) {
  atom_index a;
  std::memcpy(&a.hi, g.d, sizeof a.hi);
  std::memcpy(&a.lo, g.d + sizeof a.hi, sizeof a.lo);
  a.units = g.units;
  return a;
}

// Steps the index; the words are loaded again only when the tens change.
void step(atom_index& a, counter& g) {
  if (++a.units < 10) return;
  g.units = 0;
  carry(g);
  a = load_index(g);
}

// The columns after a line's charge, at `out`: the molecule column `mf`, the atom index and
// '\n'. The charge's copy may spill into the molecule column, written after it.
void put_tail(char* out, std::uint64_t mf, const atom_index& a) {
  std::memcpy(out + mol_at, &mf, sizeof mf);
  std::memcpy(out + atom_at, &a.hi, sizeof a.hi);
  std::memcpy(out + atom_at + sizeof a.hi, &a.lo, sizeof a.lo);
  out[line_len - 2] = static_cast<char>('0' + a.units);
  out[line_len - 1] = '\n';
}

// A charge's text, remembered by the bits of the double: a system has few distinct charges.
struct cached {
  std::uint64_t bits;
  char text[charge_width];
};
constexpr int cache_bits = 12;
using charge_cache = std::vector<cached>;

charge_cache empty_cache() {
  return charge_cache(std::size_t{1} << cache_bits, cached{~std::uint64_t{0}, {}});
}

const char* charge_text(charge_cache& cache, double q) {
  std::uint64_t bits;
  std::memcpy(&bits, &q, sizeof bits);
  // Fibonacci hashing: the multiplier is 2^64 divided by the golden ratio, and the top bits
  // of the product spread even charges that differ only in their low bits.
  cached& slot = cache[(bits * 0x9E3779B97F4A7C15u) >> (64 - cache_bits)];
  if (slot.bits != bits) {
    slot.bits = bits;
    put_charge(slot.text, q);
  }
  return slot.text;
}

// Lines of charges with blank index columns, at `out`: a type's line template.
void put_charge_lines(char* out, charge_cache& cache, const double* q, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j, out += line_len) {
    std::memcpy(out, charge_text(cache, q[j]), charge_width);
    out[line_len - 1] = '\n';
  }
}

// n whole lines at `out`, the molecule column `mf` on each and the next global atom indices:
// the charges from the type's template `tpl` when it has one, else from the cache. Not inlined,
// like put_molecules: inlined into the loop over the runs, whose own values take the registers,
// its counters and pointers were kept on the stack and loaded for every line.
[[gnu::noinline]] void put_lines(char* out, const char* tpl, charge_cache& cache, const double* q,
                                 std::size_t n, std::uint64_t mf, counter& g) {
  atom_index a = load_index(g);
  for (std::size_t j = 0; j < n; ++j, out += line_len) {
    std::memcpy(out, tpl != nullptr ? tpl + j * line_len : charge_text(cache, q[j]), charge_width);
    step(a, g);
    put_tail(out, mf, a);
  }
  g.units = a.units;
}

// `count` whole molecules of a type with the template `tpl` of `natm` lines, at `out`, which
// has room for them: the molecule index from `m`, which stays within its 8 columns, and the
// global atom indices from `g`. The common case of systems of many small molecules: each line
// is a few fixed-size stores, its charge copied as 16 bytes from the template (the 4 past it
// land in the molecule column), where a copy of the whole template would be a call per
// molecule.
[[gnu::noinline]] void put_molecules(char* out, const char* tpl, std::size_t natm,
                                     std::int64_t count, counter& m, counter& g) {
  atom_index a = load_index(g);
  int mu = m.units;
  for (std::int64_t k = 0; k < count; ++k) {
    if (++mu == 10) {
      mu = 0;
      carry(m);
    }
    const std::uint64_t mf = mol_word(m, mu);
    for (std::size_t j = 0; j < natm; ++j, out += line_len) {
      std::memcpy(out, tpl + j * line_len, 16);
      step(a, g);
      put_tail(out, mf, a);
    }
  }
  m.units = mu;
  g.units = a.units;
}

// charge.txt while it is written: its descriptor and the one buffer every row goes through,
// handed to the system in writes of up to 1 MiB. A failed write or close is the fatal error
// "error during write" naming the file. A file still open when the writer is left by a fatal
// error is closed on the way out without a word: that error is the one reported.
class out_file {
 public:
  // Opens `name` for writing, creating it or emptying it.
  explicit out_file(const char* name)
      : path_(full_path(name)), buf_(std::make_unique_for_overwrite<char[]>(out_block)) {
    condition cond = c_open;
    fd_ = open_write(name, cond);
    if (fd_ < 0) fail(cond, unit_charge, path_);
  }

  out_file(out_file&& o) noexcept
      : fd_(std::exchange(o.fd_, -1)),
        path_(std::move(o.path_)),
        buf_(std::move(o.buf_)),
        len_(std::exchange(o.len_, 0)) {}

  out_file& operator=(out_file&& o) noexcept {
    if (this != &o) {
      discard();
      fd_ = std::exchange(o.fd_, -1);
      path_ = std::move(o.path_);
      buf_ = std::move(o.buf_);
      len_ = std::exchange(o.len_, 0);
    }
    return *this;
  }

  ~out_file() { discard(); }

  // The free end of the buffer, at least n bytes long (n at most 1 MiB): what the buffer holds
  // is written first when less is free.
  std::span<char> room(std::size_t n) {
    if (out_block - len_ < n) drain();
    return {buf_.get() + len_, out_block - len_};
  }

  // The first n bytes of the room now hold the file's next bytes.
  void commit(std::size_t n) { len_ += n; }

  // Writes what the buffer holds.
  void drain() {
    if (!write_all(fd_, buf_.get(), len_)) fail(c_write, unit_charge, path_);
    len_ = 0;
  }

  // Drains and closes the file.
  void close() {
    drain();
    if (!close_file(std::exchange(fd_, -1))) fail(c_write, unit_charge, path_);
  }

 private:
  void discard() {
    if (fd_ >= 0) close_file(std::exchange(fd_, -1));
  }

  int fd_ = -1;
  std::string path_;
  std::unique_ptr<char[]> buf_;
  std::size_t len_ = 0;
};

// Every row of the table, through the file's buffer. The room being filled is kept in locals
// and handed back to the file only when full: kept in the file, it would be loaded and stored
// again for every molecule (the stores of the lines may alias it), a cost that shows on
// molecules of few atoms.
void write_rows(out_file& f, const molecule_list& ml, const type_table& tt,
                const std::vector<std::string>& lines, charge_cache& cache) {
  counter g = zero_counter();
  counter m = zero_counter();
  std::int64_t mol = 0;
  std::span<char> room = f.room(line_len);
  char* p = room.data();
  std::size_t left = room.size() / line_len;  // the lines that still fit at p
  for (const mol_run& r : ml.moltypearr) {
    const auto t = static_cast<std::size_t>(r.type);
    const std::vector<double>& q = tt.chgmol[t];
    const std::string& tpl = lines[t];
    const std::size_t natm = q.size();
    if (natm == 0) {
      // Molecules without atoms write nothing: pass over them at once, not one by one.
      mol += r.count;
      set(m, mol);
      continue;
    }
    for (std::int64_t k = 0; k < r.count;) {
      // Whole molecules that fit in the room and keep the molecule index within its columns go
      // at once; the rest one by one, a molecule split where the room ends.
      const std::int64_t whole = std::min<std::int64_t>(
          {r.count - k, static_cast<std::int64_t>(left / natm), mol_max - mol});
      if (!tpl.empty() && whole > 0) {
        put_molecules(p, tpl.data(), natm, whole, m, g);
        p += static_cast<std::size_t>(whole) * natm * line_len;
        left -= static_cast<std::size_t>(whole) * natm;
        mol += whole;
        k += whole;
        continue;
      }
      step(m);
      ++mol;
      ++k;
      std::uint64_t mf;
      if (mol <= mol_max) {
        mf = mol_word(m, m.units);
      } else {
        std::memset(&mf, '*', sizeof mf);
      }
      for (std::size_t i = 0; i < natm;) {
        if (left == 0) {
          f.commit(static_cast<std::size_t>(p - room.data()));
          room = f.room(line_len);
          p = room.data();
          left = room.size() / line_len;
        }
        const std::size_t n = std::min(left, natm - i);
        put_lines(p, tpl.empty() ? nullptr : tpl.data() + i * line_len, cache, q.data() + i, n, mf,
                  g);
        p += n * line_len;
        left -= n;
        i += n;
      }
    }
  }
  f.commit(static_cast<std::size_t>(p - room.data()));
}

std::vector<std::string> type_lines(const molecule_list& ml, const type_table& tt,
                                    std::size_t budget, charge_cache& cache) {
  // A template pays only when it is copied again: count each type's molecules, up to two.
  std::vector<std::uint8_t> uses(tt.chgmol.size(), 0);
  for (const mol_run& r : ml.moltypearr) {
    std::uint8_t& u = uses[static_cast<std::size_t>(r.type)];
    u = r.count > 1 || u > 0 ? 2 : 1;
  }
  std::vector<std::string> lines(tt.chgmol.size());
  for (const mol_run& r : ml.moltypearr) {
    const auto t = static_cast<std::size_t>(r.type);
    const std::vector<double>& q = tt.chgmol[t];
    if (uses[t] < 2 || !lines[t].empty() || q.size() * line_len > budget) continue;
    budget -= q.size() * line_len;
    lines[t].assign(q.size() * line_len, ' ');
    put_charge_lines(lines[t].data(), cache, q.data(), q.size());
  }
  return lines;
}

}  // namespace

std::vector<std::string> type_lines(const molecule_list& ml, const type_table& tt,
                                    std::size_t budget) {
  charge_cache cache = empty_cache();
  return type_lines(ml, tt, budget, cache);
}

void write_charge_table(console& con, const molecule_list& ml, const type_table& tt,
                        const char* name) {
  charge_cache cache = empty_cache();
  const std::vector<std::string> lines = type_lines(ml, tt, template_budget, cache);

  out_file f(name);
  write_rows(f, ml, tt, lines, cache);
  f.close();

  say(con, "");
  say(con, "Done! The atomic charges have been exported to charge.txt in current folder");
  say(con, "Column 1: Atomic charges");
  say(con, "Column 2: Molecular index");
  say(con, "Column 3: Atomic index");
}

}  // namespace chg
