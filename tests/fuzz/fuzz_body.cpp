#include "fuzz_body.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/fatal.hpp"
#include "dump/dump_reader.hpp"
#include "output/charge_writer.hpp"

namespace chg::fuzz {

namespace {

// Tables larger than this are not written: the run would spend its time on output.
constexpr std::int64_t max_written_atoms = 20000;

struct outcome {
  int cond = 0;
  std::string text;
  std::string console;
};

bool known(int cond) {
  switch (cond) {
    case c_eof:
    case c_syntax:
    case c_conv:
    case c_mol_total:
    case c_neg_count:
    case c_mismatch:
    case c_neg_type:
    case c_atom_total:
      return true;
    default:
      return false;
  }
}

std::string drain(std::FILE* f) {
  std::fflush(f);
  std::string s(static_cast<std::size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  s.resize(std::fread(s.data(), 1, s.size(), f));
  return s;
}

outcome read_dump(dump_cursor& c) {
  outcome o;
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  if (in == nullptr || out == nullptr) std::abort();
  std::fputs("\n\n\n\n\n\n\n\n", in);
  std::rewind(in);
  console con{in, out};
  try {
    molecule_list ml = read_molecule_list(c, con);
    type_table tt = read_type_charges(c, con, ml);
    std::int64_t atoms = 0;
    for (const mol_run& r : ml.moltypearr) {
      atoms += std::int64_t{r.count} *
               static_cast<std::int64_t>(tt.chgmol[static_cast<std::size_t>(r.type)].size());
    }
    if (atoms <= max_written_atoms) write_charge_table(con, ml, tt, "/dev/null");
  } catch (const fatal_error& e) {
    o.cond = e.cond;
    o.text = e.text;
  }
  o.console = drain(out);
  std::fclose(in);
  std::fclose(out);
  return o;
}

}  // namespace

int run_one(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  dump_cursor mem = memory_dump(bytes, "dump");
  outcome a = read_dump(mem);
  if (a.cond != 0 && !known(a.cond)) std::abort();

  static const std::string path = "/tmp/chgfuzz-" + std::to_string(getpid()) + ".txt";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  std::size_t block = size > 0 ? 1 + data[size - 1] % 61 : 1;
  dump_cursor file = open_dump(path.c_str(), block);
  file.path = "dump";
  outcome b = read_dump(file);
  close_dump(file);
  if (a.cond != b.cond || a.text != b.text || a.console != b.console) std::abort();
  return 0;
}

}  // namespace chg::fuzz
