#include "fuzz_body.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../plain/runs.hpp"
#include "common/fatal.hpp"
#include "text/cursor.hpp"

namespace chg::fuzz {

namespace {

// Tables larger than this are not written: the run would spend its time on output.
constexpr std::int64_t max_written = 20000;

constexpr std::size_t blocks[] = {1, 2, 3, 7, 64, 4096, dump_block};

bool known(int cond) {
  switch (cond) {
    case 0:
    case c_eof:
    case c_syntax:
    case c_conv:
    case c_mol_total:
    case c_neg_count:
    case c_mismatch:
    case c_neg_type:
    case c_atom_total:
    case c_type_range:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string check_one(const std::uint8_t* data, std::size_t size) {
  const unsigned pick = size > 0 ? data[size - 1] : 0;
  const std::string input(1 + pick / 7 % 6, '\n');
  twin::setup s;
  s.dump = std::string_view(reinterpret_cast<const char*>(data), size);
  s.input = input;
  s.block = blocks[pick % 7];
  s.from_file = pick / 42 == 5;  // now and then through a real file
  s.streamed = pick / 42 == 4;   // or as a stream, kept partly in a temporary file
  s.kept_in_memory = 4097;
  s.max_rows = max_written;
  twin::result fast = twin::fast_run(s);
  std::string diff = twin::difference(fast, twin::plain_run(s));
  if (diff.empty() && known(fast.cond)) return "";
  return "finding (block " + std::to_string(s.block) + "): " + (diff.empty() ? fast.text : diff);
}

int run_one(const std::uint8_t* data, std::size_t size) {
  const std::string finding = check_one(data, size);
  if (!finding.empty()) {
    std::fprintf(stderr, "%s\n", finding.c_str());
    std::abort();
  }
  return 0;
}

}  // namespace chg::fuzz
