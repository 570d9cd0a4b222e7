/*
 * Gives the unit tests their files, consoles, encoded texts, failure messages and budgeted dump
 * readers. Paths made here lie in folders recorded in one file-wide list, whose destructor removes
 * them at program exit. The two dump builders wrap bytes in a counting source, that in a text
 * source and that in a cursor, so a read passes down through the budget check on its way to the
 * bytes. Failures are raised as gtest failures inside the running test, so reading goes on after
 * one.
 */
#include "test_util.hpp"

#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "../plain/text_diff.hpp"

namespace chg::test {

namespace {

// The folders the tests made, removed when the test program ends.
struct made_dirs {
  std::vector<std::filesystem::path> dirs;
  ~made_dirs() {
    // The error_code overload reports a failed removal here instead of throwing, which would end
    // the program from a destructor; the loop then goes on to the next folder.
    std::error_code ec;
    for (const auto& d : dirs) std::filesystem::remove_all(d, ec);
  }
};

made_dirs made;

}  // namespace

std::string temp_dir() {
  // Seeded once per process; each later call draws the next 64-bit number, so folders of one run
  // and of parallel runs get different names.
  static std::mt19937_64 rng{std::random_device{}()};
  auto dir = std::filesystem::temp_directory_path() / ("chgtest-" + std::to_string(rng()));
  std::filesystem::create_directories(dir);
  made.dirs.push_back(dir);
  return dir.string();
}

bool on_ext4(const std::string& dir) {
#ifdef __linux__
  struct statfs fs;
  // A failed statfs, as for a folder that does not exist, counts as not ext4, and fs is then not
  // looked at.
  return statfs(dir.c_str(), &fs) == 0 && fs.f_type == 0xEF53;  // EXT4_SUPER_MAGIC
#else
  (void)dir;
  return false;
#endif
}

std::string temp_file(std::string_view bytes, std::string_view name) {
  std::string path = temp_dir() + "/" + std::string(name);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before its path is handed out.
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened, like an empty one, inserts nothing, so the result is "".
  s << in.rdbuf();
  return s.str();
}

fake_console::fake_console(std::string_view input) : con{std::tmpfile(), std::tmpfile()} {
  // Out of descriptors, say: a clear failure rather than a crash in the test that follows.
  if (con.in == nullptr || con.out == nullptr) {
    // A constructor that throws never gets its destructor run, so whichever of the two files did
    // open is closed here.
    for (std::FILE* f : {con.in, con.out}) {
      if (f != nullptr) std::fclose(f);
    }
    throw std::runtime_error("no temporary file");
  }
  std::fwrite(input.data(), 1, input.size(), con.in);
  // Puts the read position back on the first byte, and makes the switch from writing to reading
  // that a C stream requires.
  std::rewind(con.in);
}

fake_console::~fake_console() {
  std::fclose(con.in);
  std::fclose(con.out);
}

std::string fake_console::output() {
  flush_after_error(con);
  long end = std::ftell(con.out);
  std::string s(static_cast<std::size_t>(end), '\0');
  std::rewind(con.out);
  std::size_t n = std::fread(s.data(), 1, s.size(), con.out);
  s.resize(n);
  // Back to the end, so that what the console writes next follows the old output and a later call
  // returns both.
  std::fseek(con.out, 0, SEEK_END);
  return s;
}

long fake_console::input_left() {
  long here = std::ftell(con.in);
  std::fseek(con.in, 0, SEEK_END);
  long end = std::ftell(con.in);
  // The read position is restored, so asking does not consume input.
  std::fseek(con.in, here, SEEK_SET);
  return end - here;
}

// "A" becomes FF FE 41 00 little-endian and FE FF 00 41 big-endian; an empty text gives the mark
// alone.
std::string utf16(std::string_view text, bool little_endian) {
  std::string out = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  for (char ch : text) {
    const char unit[2] = {ch, '\0'};
    out += little_endian ? unit[0] : unit[1];
    out += little_endian ? unit[1] : unit[0];
  }
  return out;
}

std::string crlf(std::string_view text) {
  std::string s;
  s.reserve(text.size() + text.size() / 16);
  for (char ch : text) {
    // A carriage return already there is kept, so "\r\n" becomes "\r\r\n".
    if (ch == '\n') s += '\r';
    s += ch;
  }
  return s;
}

::testing::AssertionResult same_text(const char* expected_expr, const char* actual_expr,
                                     std::string_view expected, std::string_view actual) {
  const std::string diff = twin::line_difference(expected, actual);
  if (diff.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << actual_expr << " differs from " << expected_expr << " at " << diff;
}

run_log::~run_log() {
  if (failed_ > 0) {
    ADD_FAILURE() << failed_ << " of " << runs_ << " runs differ; the first: " << first_;
  }
}

void run_log::add(std::string_view where, const std::string& diff, std::string_view detail) {
  ++runs_;
  // A passing run stops at the first test and leaves failed_ alone. The first failing run sees 0
  // and goes on to be recorded; later ones are counted and return.
  if (diff.empty() || failed_++ > 0) return;
  first_.assign(where).append(": ").append(diff);
  if (!detail.empty()) first_.append("\n").append(detail);
}

namespace {

// A counting source of `bytes` into `counts` that fails the test at the first reading past
// the budget in a test; `owner`, if any, holds the counts for as long as the source lives.
class budget_source final : public byte_source {
 public:
  budget_source(std::string bytes, source_counts& counts, std::size_t block, std::string path,
                std::shared_ptr<source_counts> owner = nullptr)
      : inner_(twin::counted_bytes(std::move(bytes), counts)),
        counts_(counts),
        block_(block),
        path_(std::move(path)),
        owner_(std::move(owner)) {}

  std::size_t read_at(std::int64_t at, char* out, std::size_t n) override {
    // Taken before the read, so only the read that crosses the budget can report, not those after
    // it.
    const bool within = counts_.overrun.empty();
    const std::size_t k = inner_->read_at(at, out, n);
    // Once a test: under a buffer that keeps too little, every reading of a table runs over.
    static std::string reported;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string test =
        info == nullptr ? "" : std::string(info->test_suite_name()) + "." + info->name();
    if (within && !counts_.overrun.empty() && test != reported) {
      reported = test;
      ADD_FAILURE() << path_ << ", block " << block_ << ": " << counts_.overrun;
    }
    return k;
  }

 private:
  std::unique_ptr<byte_source> inner_;
  // Must outlive the source: the caller sees to that in counted_dump, owner_ in held_dump.
  source_counts& counts_;
  std::size_t block_;
  std::string path_;
  std::shared_ptr<source_counts> owner_;
};

}  // namespace

dump_cursor counted_dump(std::string bytes, source_counts& counts, std::size_t block,
                         std::string path) {
  auto src = std::make_unique<budget_source>(std::move(bytes), counts, block, path);
  return dump_cursor(text_source(std::move(src), std::move(path)), block);
}

dump_cursor held_dump(std::string bytes, std::string path, std::size_t block) {
  auto counts = std::make_shared<source_counts>();
  // Bound before the pointer is moved away; the move leaves the counts where they are, so the
  // reference stays good.
  source_counts& n = *counts;
  auto src = std::make_unique<budget_source>(std::move(bytes), n, block, path, std::move(counts));
  return dump_cursor(text_source(std::move(src), std::move(path)), block);
}

std::string shown(std::string_view text) {
  std::string s = "[";
  const std::size_t most = 60;
  for (std::size_t i = 0; i < text.size() && i < most; ++i) {
    // Unsigned, as a plain char may be negative from 128 on and would then index hex out of range.
    // Byte 0xC5 gives digits 12 and 5, written \xc5.
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\n') {
      s += "\\n";
    } else if (b == '\r') {
      s += "\\r";
    } else if (b == '\t') {
      s += "\\t";
    } else if (b < 32 || b >= 127) {
      const char* hex = "0123456789abcdef";
      s += "\\x";
      s += hex[b >> 4];
      s += hex[b & 15];
    } else {
      s += static_cast<char>(b);
    }
  }
  s += "]";
  // The length is that of the text before escaping; exactly 60 bytes are shown whole, without this
  // note.
  if (text.size() > most) s += "... (" + std::to_string(text.size()) + " bytes)";
  return s;
}

}  // namespace chg::test
