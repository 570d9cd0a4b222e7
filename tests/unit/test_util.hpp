// Helpers shared by the unit tests: temporary files, an in-process console, and catching the
// fatal path's error value.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "../plain/counted_source.hpp"
#include "common/fatal.hpp"
#include "os/console.hpp"
#include "text/cursor.hpp"

namespace chg::test {

// A file holding `bytes` in a fresh temporary folder; returns its path.
std::string temp_file(std::string_view bytes, std::string_view name = "dump.txt");

// A fresh, empty temporary folder.
std::string temp_dir();

// Whether `dir` is on ext4, where the table's room is reserved before it is written (always
// false off Linux).
bool on_ext4(const std::string& dir);

std::string read_file(const std::string& path);

// A console whose input is `input` and whose output is kept for inspection.
struct fake_console {
  explicit fake_console(std::string_view input = "");
  ~fake_console();
  fake_console(const fake_console&) = delete;
  fake_console& operator=(const fake_console&) = delete;
  std::string output();
  long input_left();  // bytes of input not read yet
  console con;
};

// A fixed-width text (a line window, a name field) without its blank padding.
template <std::size_t N>
std::string unpadded(const std::array<char, N>& text) {
  std::string s(text.data(), N);
  return s.erase(s.find_last_not_of(' ') + 1);
}

// `text` written as UTF-16 with its byte-order mark, little- or big-endian: each byte one
// code unit (so bytes from 128 on stand for those code points).
std::string utf16(std::string_view text, bool little_endian);

// What a counting source was asked for, and its budget (counted_source.hpp).
using source_counts = twin::source_counts;

// A cursor over `bytes`, named `path` in diagnostics, read through a counting source, the
// same buffer as a file, that counts into `counts`. A reading past the source's budget fails the
// test where it happens, the first time in a test, saying where; the source then gives no more
// bytes, and the reading ends.
dump_cursor counted_dump(std::string bytes, source_counts& counts, std::size_t block = dump_block,
                         std::string path = "mem");

// A cursor over `bytes` held in memory, named `path` in diagnostics, read through a
// counting source of its own: a reading that goes on without end fails the test
// (as counted_dump says) rather than hanging it.
dump_cursor held_dump(std::string bytes, std::string path = "mem", std::size_t block = dump_block);

// `text` as a failure shows it: in brackets, control bytes and bytes from 128 on escaped, a
// long text cut to its first 60 characters and its length.
std::string shown(std::string_view text);

// For a table's row: "" when got == want, else both, as gtest prints them.
template <class A, class B>
std::string differ(const A& got, const B& want) {
  if (got == want) return "";
  return "got " + ::testing::PrintToString(got) + ", want " + ::testing::PrintToString(want);
}

// `text` with each line feed made CR LF.
std::string crlf(std::string_view text);

// For EXPECT_PRED_FORMAT2: passes when the texts are the same, else says where they part, as
// the first line that differs (twin::line_difference), not as the whole of both.
::testing::AssertionResult same_text(const char* expected_expr, const char* actual_expr,
                                     std::string_view expected, std::string_view actual);

// The runs of one test that each give "" or what differs: the first that differs is reported,
// with where it ran and its details, the others only counted, so that one fault reads in a few
// lines and not once a run. Reports, as one failure of the test, when it goes out of scope.
class run_log {
 public:
  run_log() = default;
  run_log(const run_log&) = delete;
  run_log& operator=(const run_log&) = delete;
  ~run_log();

  // One run: `diff` is "" when it went well; `detail` follows the first failure's report.
  void add(std::string_view where, const std::string& diff, std::string_view detail = "");
  // One run that went well, for a sweep too large to name each run.
  void pass() { ++runs_; }
  // Whether a run has failed so far.
  bool failed() const { return failed_ > 0; }

 private:
  int runs_ = 0;
  int failed_ = 0;
  std::string first_;
};

// Runs f and returns the fatal error it raised, if any.
template <class F>
std::optional<fatal_error> fatal_of(F&& f) {
  try {
    f();
  } catch (const fatal_error& e) {
    return e;
  }
  return std::nullopt;
}

}  // namespace chg::test
