/*
 * Builds the list of molecule runs in two passes over the dump. The first sums the block counts
 * and prints the total; the second rewinds, reads each block's type and count, and must reach that
 * same total. Both move one cursor, so searches and reads must keep file order.
 */
#include "dump/molecule_list.hpp"

#include <cstdint>
#include <string>

#include "common/fatal.hpp"
#include "common/int_field.hpp"
#include "dump/field_reader.hpp"
#include "dump/label_search.hpp"
#include "dump/labels.hpp"

namespace chg {

namespace {

void check_count(const dump_cursor& c, std::int32_t n, std::int32_t block) {
  if (n < 0) {
    fail(c_neg_count, "negative molecule count in block " + std::to_string(block), unit_dump,
         c.path());
  }
}

}  // namespace

molecule_list read_molecule_list(dump_cursor& c, console& con) {
  c80 name;
  std::int32_t nblock = 0;
  loclabel(c, con, label::block_count);
  read_fields(c, {name_target(name), name_target(name), int_target(nblock)});

  std::int64_t total = 0;
  std::int32_t n = 0;
  for (std::int32_t b = 1; b <= nblock; ++b) {
    loclabel(c, con, label::block_size);
    read_fields(c, {name_target(name), name_target(name), int_target(n)});
    check_count(c, n, b);
    total += n;
    // Checked at each step: both terms fit 32 bits, so the 64-bit sum cannot overflow and the
    // later narrowing loses nothing.
    if (total > int32_max) {
      fail(c_mol_total, "molecule total exceeds 2147483647", unit_dump, c.path());
    }
  }
  put_line(con, " Number of molecules:" + int_field(total, 10));

  molecule_list ml;
  ml.total = static_cast<std::int32_t>(total);
  c.rewind();
  std::int64_t filled = 0;
  std::int32_t type = 0;
  // An empty field leaves its target unchanged, so both passes must start from the same value.
  n = 0;
  for (std::int32_t b = 1; b <= nblock; ++b) {
    loclabel(c, con, label::block_type);
    read_fields(c, {name_target(name), name_target(name), int_target(type)});
    read_fields(c, {name_target(name), name_target(name), int_target(n)});
    check_count(c, n, b);
    if (filled + n > total) {
      fail(c_mismatch,
           "block " + std::to_string(b) + " fills more than the " + std::to_string(total) +
               " molecules counted",
           unit_dump, c.path());
    }
    filled += n;
    // Skipped before the merge, so an empty block never splits a run: (0,5), (1,0), (0,3) gives
    // one run {0,8}.
    if (n == 0) continue;
    if (!ml.moltypearr.empty() && ml.moltypearr.back().type == type) {
      ml.moltypearr.back().count += n;
    } else {
      ml.moltypearr.push_back({type, n});
    }
  }
  // Catches a shortfall; an excess already failed inside the loop.
  if (filled != total) {
    fail(c_mismatch,
         "blocks fill " + std::to_string(filled) + " of the " + std::to_string(total) +
             " molecules counted",
         unit_dump, c.path());
  }
  return ml;
}

}  // namespace chg
