#include "output/charge_writer.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "common/fatal.hpp"
#include "common/int_field.hpp"
#include "common/sysio.hpp"
#include "output/charge_format.hpp"

namespace chg {

namespace {

constexpr std::size_t line_len = 33;                       // 12 + 8 + 12 columns and '\n'
constexpr std::size_t out_block = std::size_t{1} << 22;   // bytes handed to each write: 4 MiB

// A right-aligned decimal counter of 12 columns, stepped by one: cheaper per line than
// formatting the number anew.
struct counter {
  char d[12];
};

void step(counter& k) {
  for (int i = 11; i >= 0; --i) {
    if (k.d[i] == '9') {
      k.d[i] = '0';
      continue;
    }
    k.d[i] = k.d[i] == ' ' ? '1' : static_cast<char>(k.d[i] + 1);
    return;
  }
}

struct out_file {
  int fd;
  std::string path;
  std::vector<char> buf;
  std::size_t len = 0;
};

void drain(out_file& f) {
  if (!write_all(f.fd, f.buf.data(), f.len)) fail(c_write, unit_charge, f.path);
  f.len = 0;
}

}  // namespace

void write_charge_table(console& con, const molecule_list& ml, const type_table& tt,
                        const char* name) {
  // Each type's charges are formatted once and copied for every molecule of the type.
  std::vector<std::string> text(tt.chgmol.size());
  for (std::size_t t = 0; t < tt.chgmol.size(); ++t) {
    text[t].resize(tt.chgmol[t].size() * charge_width);
    for (std::size_t i = 0; i < tt.chgmol[t].size(); ++i) {
      put_charge(text[t].data() + i * charge_width, tt.chgmol[t][i]);
    }
  }

  out_file f{-1, full_path(name), std::vector<char>(out_block + line_len)};
  int cond = 0;
  f.fd = open_write(name, cond);
  if (f.fd < 0) fail(cond, unit_charge, f.path);

  counter g;
  counter m;
  std::memset(g.d, ' ', sizeof g.d);
  std::memset(m.d, ' ', sizeof m.d);
  std::int64_t mol = 0;
  for (const mol_run& r : ml.moltypearr) {
    const std::string& q = text[static_cast<std::size_t>(r.type)];
    const std::size_t natm = q.size() / charge_width;
    for (std::int32_t k = 0; k < r.count; ++k) {
      step(m);
      ++mol;
      char mf[8];
      if (mol <= 99999999) {
        std::memcpy(mf, m.d + 4, 8);
      } else {
        std::memset(mf, '*', 8);
      }
      for (std::size_t i = 0; i < natm; ++i) {
        if (f.len >= out_block) drain(f);
        char* p = f.buf.data() + f.len;
        step(g);
        std::memcpy(p, q.data() + i * charge_width, charge_width);
        std::memcpy(p + 12, mf, 8);
        std::memcpy(p + 20, g.d, 12);
        p[32] = '\n';
        f.len += line_len;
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
