// The program's stages run two ways on the same dump, for tests and the fuzzer to compare:
// the fast run (the program's own code, through a block buffer of any size) and the plain
// run (the steps as written, one line at a time: no buffer, no reuse between passes, no
// read-ahead, the plain conversion of numbers and a plain line writer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/arrays.hpp"

namespace chg::twin {

struct result {
  int cond = 0;          // the fatal error's condition; 0 when the run ended well
  std::string text;      // the fatal error's text
  std::string console;   // all the run said on the console
  std::string table;     // charge.txt's bytes
  bool written = false;  // the table was written (it is not when it would be too large)
  std::string overrun;   // the fast run's source read past its budget (counted_source.hpp)
};

// What both runs are given.
struct setup {
  std::string_view dump;
  std::string_view input = "\n\n\n\n\n\n\n\n";  // what the pauses read
  std::size_t block = 1 << 18;                  // the fast run's read size
  bool from_file = false;                       // the fast run reads a file, not memory
  std::int64_t max_rows = 200000;               // larger tables are not written
  // The fast run reads a stream, as a FIFO gives it (each byte once, in pieces of uneven
  // sizes: a pipe handed in, which a thread fills), keeping `kept_in_memory` of its bytes in
  // memory and the rest in a temporary file.
  bool streamed = false;
  std::size_t kept_in_memory = 0;
  // The fast run reads a real FIFO, opened by name as the program opens dump.txt, which a
  // thread fills in pieces of uneven sizes.
  bool from_fifo = false;
};

// The dump is named /w/dump.txt in diagnostics.
result plain_run(const setup& s);
result fast_run(const setup& s);

// The plain writer alone: the table's bytes for a molecule list and type charges.
std::string plain_table(const molecule_list& ml, const type_table& tt);

// "" when the two results are the same; else what differs first.
std::string difference(const result& fast, const result& plain);

// Both runs, compared.
std::string compare_runs(const setup& s);

}  // namespace chg::twin
