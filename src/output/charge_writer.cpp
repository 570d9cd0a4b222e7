#include "output/charge_writer.hpp"

#include <algorithm>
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
  char d[atom_width];  // the tens and above, right-aligned, blank-padded; the last one unused
  int units;
};

counter zero_counter() {
  counter k;
  std::memset(k.d, ' ', sizeof k.d);
  k.units = 0;
  return k;
}

void step(counter& k) {
  if (++k.units < 10) return;
  k.units = 0;
  for (int i = atom_width - 2; i >= 0; --i) {
    if (k.d[i] == '9') {
      k.d[i] = '0';
      continue;
    }
    k.d[i] = k.d[i] == ' ' ? '1' : static_cast<char>(k.d[i] + 1);
    return;
  }
}

void set(counter& k, std::int64_t v) {
  put_int(k.d, atom_width - 1, v / 10);
  if (v < 10) k.d[atom_width - 2] = ' ';
  k.units = static_cast<int>(v % 10);
}

// Writes the last `width` columns of the counter at `out`.
void put(const counter& k, int width, char* out) {
  std::memcpy(out, k.d + atom_width - width, static_cast<std::size_t>(width - 1));
  out[width - 1] = static_cast<char>('0' + k.units);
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

// The index columns of n lines at `out`: the molecule's `mf` and the next global indices.
void put_indices(char* out, std::size_t n, const char* mf, counter& g) {
  for (std::size_t j = 0; j < n; ++j, out += line_len) {
    std::memcpy(out + mol_at, mf, mol_width);
    step(g);
    put(g, atom_width, out + atom_at);
  }
}

// n whole lines at `out`, for a type without a template: each byte written once, straight
// into the buffer.
void put_lines(char* out, charge_cache& cache, const double* q, std::size_t n, const char* mf,
               counter& g) {
  for (std::size_t j = 0; j < n; ++j, out += line_len) {
    std::memcpy(out, charge_text(cache, q[j]), charge_width);
    std::memcpy(out + mol_at, mf, mol_width);
    step(g);
    put(g, atom_width, out + atom_at);
    out[line_len - 1] = '\n';
  }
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
    for (std::int32_t k = 0; k < r.count; ++k) {
      step(m);
      ++mol;
      char mf[mol_width];
      if (mol <= mol_max) {
        put(m, mol_width, mf);
      } else {
        std::memset(mf, '*', mol_width);
      }
      for (std::size_t i = 0; i < natm;) {
        if (left == 0) {
          f.commit(static_cast<std::size_t>(p - room.data()));
          room = f.room(line_len);
          p = room.data();
          left = room.size() / line_len;
        }
        const std::size_t n = std::min(left, natm - i);
        if (tpl.empty()) {
          put_lines(p, cache, q.data() + i, n, mf, g);
        } else {
          std::memcpy(p, tpl.data() + i * line_len, n * line_len);
          put_indices(p, n, mf, g);
        }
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
