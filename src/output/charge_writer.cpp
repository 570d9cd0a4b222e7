#include "output/charge_writer.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/fatal.hpp"
#include "common/int_field.hpp"
#include "common/sysio.hpp"
#include "output/charge_format.hpp"

namespace chg {

namespace {

constexpr std::size_t line_len = 33;                     // 12 + 8 + 12 columns and '\n'
constexpr std::size_t out_block = std::size_t{1} << 20;  // bytes handed to each write: 1 MiB

// A right-aligned decimal counter of 12 columns, stepped by one: cheaper per line than
// formatting the number anew. The units digit is kept apart, so that most steps write no byte
// of the text that the next line then loads (a load of freshly stored bytes stalls).
struct counter {
  char d[12];  // the tens and above; d[11] unused
  int units;
};

void step(counter& k) {
  if (++k.units < 10) return;
  k.units = 0;
  for (int i = 10; i >= 0; --i) {
    if (k.d[i] == '9') {
      k.d[i] = '0';
      continue;
    }
    k.d[i] = k.d[i] == ' ' ? '1' : static_cast<char>(k.d[i] + 1);
    return;
  }
}

void set(counter& k, std::int64_t v) {
  put_int(k.d, 11, v / 10);
  if (v < 10) k.d[10] = ' ';
  k.units = static_cast<int>(v % 10);
}

// Writes the last `width` columns of the counter at `out`.
void put(const counter& k, int width, char* out) {
  std::memcpy(out, k.d + 12 - width, static_cast<std::size_t>(width - 1));
  out[width - 1] = static_cast<char>('0' + k.units);
}

struct out_file {
  int fd;
  std::string path;
  std::unique_ptr<char[]> buf;
  std::size_t len = 0;
};

// A charge's text, remembered by the bits of the double.
struct cached {
  std::uint64_t bits;
  char text[12];
};
constexpr int cache_bits = 12;
constexpr std::size_t cache_size = std::size_t{1} << cache_bits;

// Bytes of line templates in all, 8 MiB: memory beyond the charges themselves stays small.
constexpr std::size_t template_budget = std::size_t{8} << 20;

void drain(out_file& f) {
  if (!write_all(f.fd, f.buf.get(), f.len)) fail(c_write, unit_charge, f.path);
  f.len = 0;
}

const char* charge_text(std::vector<cached>& cache, double q) {
  std::uint64_t bits;
  std::memcpy(&bits, &q, sizeof bits);
  cached& slot = cache[(bits * 0x9E3779B97F4A7C15u) >> (64 - cache_bits)];
  if (slot.bits != bits) {
    slot.bits = bits;
    put_charge(slot.text, q);
  }
  return slot.text;
}

}  // namespace

void write_charge_table(console& con, const molecule_list& ml, const type_table& tt,
                        const char* name) {
  // A system has few distinct charges: the text of each is remembered by its bits. The lines
  // of each type in use are made once, their indices left blank, and copied for every molecule
  // of the type; a type too large for the templates' budget is written line by line.
  std::vector<cached> cache(cache_size, cached{~std::uint64_t{0}, {}});
  std::vector<std::string> lines(tt.chgmol.size());
  std::size_t budget = template_budget;
  for (const mol_run& r : ml.moltypearr) {
    const auto t = static_cast<std::size_t>(r.type);
    const std::vector<double>& q = tt.chgmol[t];
    if (!lines[t].empty() || q.size() * line_len > budget) continue;
    budget -= q.size() * line_len;
    lines[t].assign(q.size() * line_len, ' ');
    for (std::size_t i = 0; i < q.size(); ++i) {
      std::memcpy(lines[t].data() + i * line_len, charge_text(cache, q[i]), charge_width);
      lines[t][i * line_len + line_len - 1] = '\n';
    }
  }

  out_file f{-1, full_path(name), std::make_unique_for_overwrite<char[]>(out_block)};
  int cond = 0;
  f.fd = open_write(name, cond);
  if (f.fd < 0) fail(cond, unit_charge, f.path);

  counter g;
  counter m;
  std::memset(g.d, ' ', sizeof g.d);
  std::memset(m.d, ' ', sizeof m.d);
  g.units = m.units = 0;
  std::int64_t mol = 0;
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
      char mf[8];
      if (mol <= 99999999) {
        put(m, 8, mf);
      } else {
        std::memset(mf, '*', 8);
      }
      for (std::size_t i = 0; i < natm;) {
        if (f.len + line_len > out_block) drain(f);
        std::size_t n = std::min((out_block - f.len) / line_len, natm - i);
        char* p = f.buf.get() + f.len;
        if (!tpl.empty()) {
          std::memcpy(p, tpl.data() + i * line_len, n * line_len);
        } else {
          for (std::size_t j = 0; j < n; ++j) {
            std::memcpy(p + j * line_len, charge_text(cache, q[i + j]), charge_width);
            p[j * line_len + line_len - 1] = '\n';
          }
        }
        for (std::size_t j = 0; j < n; ++j, p += line_len) {
          std::memcpy(p + 12, mf, 8);
          step(g);
          put(g, 12, p + 20);
        }
        f.len += n * line_len;
        i += n;
      }
    }
  }
  drain(f);
  if (!close_file(f.fd)) fail(c_write, unit_charge, f.path);

  say(con, "");
  say(con, "Done! The atomic charges have been exported to charge.txt in current folder");
  say(con, "Column 1: Atomic charges");
  say(con, "Column 2: Molecular index");
  say(con, "Column 3: Atomic index");
}

}  // namespace chg
