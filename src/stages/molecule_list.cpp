#include "stages/molecule_list.hpp"

#include <cstdint>
#include <string>

#include "common/fatal.hpp"
#include "common/int_field.hpp"
#include "fields/line_fields.hpp"
#include "stages/labels.hpp"
#include "text/label_search.hpp"

namespace chg {

namespace {

// Reads the integer of a count line ("#molblock = 2", "#molecules = 900", "moltype = 1 ...")
// into n: the third value, after the label and the equals sign. An empty value or a slash
// leaves n as it was, so a pass keeps one n for all its blocks.
void read_after_equals(dump_cursor& c, std::int32_t& n) {
  c80 name;
  read_fields(c, {name_target(name), name_target(name), int_target(n)});
}

void check_count(const dump_cursor& c, std::int32_t n, std::int32_t block) {
  if (n < 0) {
    fail(c_neg_count, "negative molecule count in block " + std::to_string(block), unit_dump,
         c.path());
  }
}

// The first pass: each block's molecule-count line, added up.
std::int64_t count_molecules(dump_cursor& c, console& con, std::int32_t blocks) {
  std::int64_t total = 0;
  std::int32_t n = 0;
  for (std::int32_t b = 1; b <= blocks; ++b) {
    loclabel(c, con, label::molecule_count);
    read_after_equals(c, n);
    check_count(c, n, b);
    total += n;
    if (total > int32_max) {
      fail(c_mol_total, "molecule total exceeds 2147483647", unit_dump, c.path());
    }
  }
  return total;
}

// Adds n molecules of `type` to the list: to its last run when that is of the same type.
void add_run(molecule_list& ml, std::int32_t type, std::int32_t n) {
  if (n == 0) return;
  if (!ml.moltypearr.empty() && ml.moltypearr.back().type == type) {
    ml.moltypearr.back().count += n;
  } else {
    ml.moltypearr.push_back({type, n});
  }
}

// The second pass: each block's type line and the count line right after it, which must fill
// exactly the molecules the first pass counted.
void fill_runs(dump_cursor& c, console& con, std::int32_t blocks, molecule_list& ml) {
  const std::int64_t total = ml.total;
  std::int64_t filled = 0;
  std::int32_t type = 0;
  std::int32_t n = 0;
  for (std::int32_t b = 1; b <= blocks; ++b) {
    loclabel(c, con, label::block_type);
    read_after_equals(c, type);
    read_after_equals(c, n);
    check_count(c, n, b);
    if (filled + n > total) {
      fail(c_mismatch,
           "block " + std::to_string(b) + " fills more than the " + std::to_string(total) +
               " molecules counted",
           unit_dump, c.path());
    }
    filled += n;
    add_run(ml, type, n);
  }
  if (filled != total) {
    fail(c_mismatch,
         "blocks fill " + std::to_string(filled) + " of the " + std::to_string(total) +
             " molecules counted",
         unit_dump, c.path());
  }
}

}  // namespace

molecule_list read_molecule_list(dump_cursor& c, console& con) {
  loclabel(c, con, label::block_count);
  std::int32_t blocks = 0;
  read_after_equals(c, blocks);
  const std::int64_t total = count_molecules(c, con, blocks);
  put_line(con, " Number of molecules:" + int_field(total, 10));

  molecule_list ml;
  ml.total = static_cast<std::int32_t>(total);
  c.rewind();
  fill_runs(c, con, blocks, ml);
  return ml;
}

}  // namespace chg
