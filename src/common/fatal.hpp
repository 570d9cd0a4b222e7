// The one fatal path: a failing read, open or write raises a fatal_error; main turns it into
// the diagnostic line and the exit status. Raising instead of exiting keeps every stage
// testable in-process.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace chg {

// Units named in diagnostics.
constexpr int unit_dump = 10;
constexpr int unit_charge = 11;
constexpr int unit_spill = 12;  // the temporary file that keeps a streamed dump's bytes
constexpr int unit_stdin = -4;
constexpr int unit_stdout = -1;
constexpr int unit_slice = -5;

// File text of a read from a slice of a line window.
constexpr std::string_view slice_file = "Internal List-Directed Read";

// Condition numbers; each is also the exit status of the failed run.
enum condition : int {
  c_perm = 9,         // permission to access file denied
  c_eof = 24,         // end-of-file during read
  c_not_found = 29,   // file not found
  c_open = 30,        // open failure
  c_write = 38,       // error during write
  c_read = 39,        // error during read
  c_memory = 41,      // insufficient virtual memory
  c_syntax = 59,      // list-directed I/O syntax error
  c_conv = 64,        // input conversion error
  c_mol_total = 70,   // molecule total beyond the 32-bit range
  c_neg_count = 71,   // a block with a negative molecule count
  c_mismatch = 72,    // the block list fills more or fewer molecules than counted
  c_neg_type = 73,    // a negative molecule type index
  c_atom_total = 74,  // atom total beyond the 32-bit range
  c_type_range = 75,  // a molecule type too large for the 32-bit type count
};

// A std::runtime_error, so that whatever meets one (a test, a caller from another language)
// can print it: what() is the diagnostic line.
struct fatal_error : std::runtime_error {
  fatal_error(condition c, std::string t);

  condition cond;
  std::string text;  // the condition's text, unit and file filled in
};

// Raises condition `cond` on `unit` and `file`, with the condition's own text.
[[noreturn]] void fail(condition cond, int unit, std::string_view file);

// Raises condition `cond` with a text of its own (for the dump checks that have a detail to
// tell, such as the block number), followed by unit and file in the usual form.
[[noreturn]] void fail(condition cond, std::string_view text, int unit, std::string_view file);

// The diagnostic line, without its line end: "chgio: severe (N): <text>" (what() of a
// fatal_error).
std::string diagnostic(condition cond, std::string_view text);
inline std::string diagnostic(const fatal_error& e) {
  return e.what();
}

}  // namespace chg
